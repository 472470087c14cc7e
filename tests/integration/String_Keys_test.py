#!/usr/bin/env python3
"""Every text key the program looks up by a literal name has an entry in a strings table that lookup
reads; a missing entry shows up as "#####" or "No translation" in an alert or a label.

The program's sources (src/, without the tests) are scanned for calls of the text lookups. The key
argument of each call is taken as written: string literals (both sides of a "?:" count), or a plain
name whose literal values are assigned in the same function (or at file level). A function or lambda
that hands one of its parameters on to a lookup as the key is a lookup itself. Each key must be in
one of the tables of its lookup:

  the controller's texts   InfoPlist, Localizable, Custom_Localizable
  the device texts         InfoPlist
  the bundle's own lookup  the table it names ("Localizable" when it names none)
  the installer pane       its ExitRequestStep table

The tooltips of the skins' button states (resources/skins) are looked up in the "Tooltips" table
as well, for users whose first language is French.

  String_Keys_test.py <source dir>   checks the tree; exits 1 with the list of missing keys
  String_Keys_test.py --self-test    checks the scanner on small sources
  String_Keys_test.py --lookups <dir> lists the lookups, the ones found in the sources included
"""

import html
import os
import re
import sys
import tempfile

CONTROLLER = ("InfoPlist", "Localizable", "Custom_Localizable")
INFOPLIST = ("InfoPlist",)
LOCALIZABLE = ("Localizable",)
BUNDLE_TABLES = "resources/bundle/English.lproj"
INSTALLER_TABLES = "resources/installer/English.lproj"

# (name as called, indices of the key arguments, tables, folder below src/ the name means a lookup
# in (None: everywhere), strings folder)
LOOKUPS = [
    # The controller's Get_Multilanguage_String: and everything that forwards to it.
    ("Get_Multilanguage_String", (0,), CONTROLLER, None, BUNDLE_TABLES),
    ("Controller_Text", (0,), CONTROLLER, None, BUNDLE_TABLES),
    ("Get_Multilanguage_String_Insert_Vender_Name", (0,), CONTROLLER, None, BUNDLE_TABLES),
    ("Get_Multilanguage_String_Insert_Network_Service", (0,), CONTROLLER, None, BUNDLE_TABLES),
    ("displayAlertFromKey", (0, 1), CONTROLLER, None, BUNDLE_TABLES),
    ("multilanguageText", (0,), CONTROLLER, "devices", BUNDLE_TABLES),
    ("vendorText", (0,), CONTROLLER, "devices", BUNDLE_TABLES),
    ("localized", (0,), CONTROLLER, "devices", BUNDLE_TABLES),
    ("localizedString", (0,), CONTROLLER, "devices", BUNDLE_TABLES),
    ("showAlert", (0,), CONTROLLER, "devices/BASAuthorizationClientInterface.cpp", BUNDLE_TABLES),
    ("Show", (0, 1), CONTROLLER, "app_services/Controller_Alerts_And_Text.cpp", BUNDLE_TABLES),
    ("title", (0,), CONTROLLER, "application/Main_Menu.cpp", BUNDLE_TABLES),
    ("Title", (0,), CONTROLLER, "application/Main_Menu.cpp", BUNDLE_TABLES),
    ("airplane_Alert", (0, 1), CONTROLLER, "main_window", BUNDLE_TABLES),
    ("Localized", (0,), CONTROLLER, "profiles_and_gps", BUNDLE_TABLES),
    ("Localised", (0,), CONTROLLER, "profiles_and_gps", BUNDLE_TABLES),
    ("localise", (0,), CONTROLLER, "settings_and_logs", BUNDLE_TABLES),
    ("localised", (0,), CONTROLLER, "settings_and_logs", BUNDLE_TABLES),
    ("orItself", (0,), CONTROLLER, "settings_and_logs", BUNDLE_TABLES),
    ("vendorText", (0,), CONTROLLER, "settings_and_logs", BUNDLE_TABLES),
    ("localisedFormat", (0,), CONTROLLER, "wimax", BUNDLE_TABLES),
    # The device controllers' texts and the windows that read the "InfoPlist" table alone.
    ("infoPlistText", (0,), INFOPLIST, None, BUNDLE_TABLES),
    ("InfoPlist_String", (0,), INFOPLIST, "profiles_and_gps", BUNDLE_TABLES),
    ("Edition_Text", (0,), INFOPLIST, "profiles_and_gps", BUNDLE_TABLES),
    ("InfoPlist_Title", (0,), INFOPLIST, "application", BUNDLE_TABLES),
    # The main bundle's default table.
    ("Localized_Title", (0,), LOCALIZABLE, "application", BUNDLE_TABLES),
    # The installer pane's own table.
    ("localized", (0,), ("ExitRequestStep",), "installer", INSTALLER_TABLES),
    ("text", (0,), ("ExitRequestStep",), "installer/ExitRequestStep_host", INSTALLER_TABLES),
]
# localizedStringForKey(key, value, table): the table is its third argument.
BUNDLE_LOOKUP = "localizedStringForKey"


# ---- C++ sources ---------------------------------------------------------------------------------

TOKEN = re.compile(
    r'(?P<comment>//[^\n]*|/\*.*?\*/)'
    r'|(?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")'
    r'|(?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")'
    r"|(?P<char>'(?:[^'\\\n]|\\.)*')"
    r'|(?P<name>[A-Za-z_][A-Za-z_0-9]*)'
    r'|(?P<punct>::|->|[()\[\]{},;?:=])'
    r'|(?P<other>\S)', re.S)


def tokens(text):
    """(kind, text) of the source, comments dropped."""
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("comment", "delim"):
            continue
        if kind == "raw":
            kind = "other"
        out.append((kind, m.group(kind)))
    return out


def unquote(literal):
    body = literal[literal.index('"') + 1:-1]
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def split_arguments(toks, open_index):
    """The arguments (token lists) of the call whose "(" is at open_index; None when unbalanced."""
    depth = 0
    args, current = [], []
    for i in range(open_index, len(toks)):
        kind, text = toks[i]
        if text in ("(", "[", "{"):
            depth += 1
            if depth == 1:
                continue
        elif text in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                if current or args:
                    args.append(current)
                return args
        elif text == "," and depth == 1:
            args.append(current)
            current = []
            continue
        current.append((kind, text))
    return None


def literals_of(arg):
    """The string literals an argument can be: its literals outside nested calls, when it is a
    literal, a std::string of one, or a choice between literals."""
    found = []
    depth = 0
    for i, (kind, text) in enumerate(arg):
        # A key put together at run time ("prefix + \"_1\"") names no key of its own.
        if depth == 0 and text == "+":
            return []
        if text in ("(", "[", "{"):
            # A call of something other than a string constructor makes a key of its own.
            previous = arg[i - 1][1] if i > 0 else ""
            if depth == 0 and previous not in ("string", "string_view", "?", ":", "(", ""):
                return []
            depth += 1
        elif text in (")", "]", "}"):
            depth -= 1
        elif kind == "string":
            found.append(unquote(text))
    return found


def sole_name(arg):
    meaningful = [t for t in arg if t[1] not in ("*", "&")]
    if len(meaningful) == 1 and meaningful[0][0] == "name":
        return meaningful[0][1]
    return None


def scopes(toks):
    """For each token, the index of the outermost brace around it that is not a namespace's or a
    linkage block's (-1 at file level): the function, or the class, the token belongs to."""
    out = []
    stack = []  # (brace index, transparent)
    for i, (kind, text) in enumerate(toks):
        if text == "{":
            j = i - 1
            while j >= 0 and toks[j][0] in ("name", "string") and toks[j][1] not in ("namespace",):
                j -= 1
            transparent = (j >= 0 and toks[j][1] == "namespace") or (i > 0 and toks[i - 1][1] == "namespace") or (
                i > 0 and toks[i - 1][0] == "string" and i > 1 and toks[i - 2][1] == "extern")
            stack.append((i, transparent))
        owner = next((b for b, t in stack if not t), -1)
        out.append(owner)
        if text == "}" and stack:
            stack.pop()
    return out


def assigned_literals(toks, name, scope_of=None, scope=None):
    """Literals assigned to `name` in the same function (or, at file level, anywhere in the file):
    `name = ...;`, `name("...")`, `name{"..."}`."""
    out = []
    for i, (kind, text) in enumerate(toks):
        if kind != "name" or text != name or i + 1 >= len(toks):
            continue
        if scope_of is not None and scope_of[i] != scope and scope_of[i] != -1:
            continue
        nxt = toks[i + 1][1]
        if nxt == "=" and not (i + 2 < len(toks) and toks[i + 2][1] == "="):
            j = i + 2
            depth = 0
            expr = []
            while j < len(toks):
                t = toks[j][1]
                if depth == 0 and t in (";", ","):
                    break
                if t in ("(", "[", "{"):
                    depth += 1
                elif t in (")", "]", "}"):
                    depth -= 1
                    if depth < 0:
                        break
                expr.append(toks[j])
                j += 1
            out += literals_of(expr)
        elif nxt in ("(", "{") and i > 0 and toks[i - 1][0] == "name" and toks[i - 1][1] != "return":
            args = split_arguments(toks, i + 1)
            if args and len(args) == 1:
                out += literals_of(args[0])
    return out


NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
QUALIFIERS = {"const", "override", "noexcept", "mutable", "final", "volatile"}


def matching_backward(toks, close_index, open_text, close_text):
    depth = 0
    for j in range(close_index, -1, -1):
        if toks[j][1] == close_text:
            depth += 1
        elif toks[j][1] == open_text:
            depth -= 1
            if depth == 0:
                return j
    return -1


def enclosing_function(toks, i):
    """(name, parameter names, local) of the innermost function or named lambda whose body holds
    token i; None when there is none. Lambdas and unqualified functions are local to their file
    (unless the file is a header); a member defined as Class::name serves its whole area."""
    depth = 0
    for j in range(i, -1, -1):
        text = toks[j][1]
        if text == "}":
            depth += 1
            continue
        if text != "{":
            continue
        if depth > 0:
            depth -= 1
            continue
        # An unmatched "{": is it a body?
        k = j - 1
        while k >= 0 and toks[k][1] in QUALIFIERS:
            k -= 1
        if k >= 0 and toks[k][0] == "name":
            # A trailing return type: "-> type" (qualified names allowed).
            m = k
            while m >= 1 and (toks[m][0] == "name" or toks[m][1] == "::"):
                m -= 1
            if toks[m][1] == "->":
                k = m - 1
                while k >= 0 and toks[k][1] in QUALIFIERS:
                    k -= 1
        if k < 0 or toks[k][1] != ")":
            continue
        open_paren = matching_backward(toks, k, "(", ")")
        if open_paren <= 0:
            continue
        before = toks[open_paren - 1]
        parameters = []
        for arg in split_arguments(toks, open_paren) or []:
            names = []
            for kind, t in arg:
                if t == "=":
                    break
                if kind == "name":
                    names.append(t)
            if names:
                parameters.append(names[-1])
        if before[1] == "]":
            open_bracket = matching_backward(toks, open_paren - 1, "[", "]")
            if open_bracket >= 2 and toks[open_bracket - 1][1] == "=" and toks[open_bracket - 2][0] == "name":
                return toks[open_bracket - 2][1], parameters, True
            return None
        if before[0] == "name" and before[1] not in NOT_FUNCTIONS:
            qualified = open_paren >= 2 and toks[open_paren - 2][1] == "::"
            return before[1], parameters, not qualified
    return None


def is_definition(toks, i):
    """Whether the name at i, followed by "(", declares or defines a function rather than calls it."""
    j = i - 1
    while j >= 1 and toks[j][1] == "::" and toks[j - 1][0] == "name":
        j -= 2
    if j < 0:
        return False
    kind, text = toks[j]
    if kind == "name":
        return text not in ("return", "case", "else", "co_return", "throw")
    # "std::string& f(", "T* f(" or "std::vector<T> f(": a type before the name.
    return text in ("&", "*", ">") and j >= 1 and toks[j - 1][0] in ("name", "other")


def applies(scope, relative):
    return scope is None or relative == scope or relative.startswith(scope.rstrip("/") + "/")


def lookups_in(relative, text, lookups=None):
    """The literal keys one source file looks up, as (key, tables, strings folder), and the functions
    of the file that pass one of their parameters on as a key (lookups of their own)."""
    lookups = LOOKUPS if lookups is None else lookups
    toks = tokens(text)
    scope_of = scopes(toks)
    found = []
    wrappers = []
    for i, (kind, text_) in enumerate(toks):
        if kind != "name" or i + 1 >= len(toks) or toks[i + 1][1] != "(":
            continue
        if is_definition(toks, i):
            continue
        args = split_arguments(toks, i + 1)
        if args is None:
            continue
        wanted = []
        if text_ == BUNDLE_LOOKUP:
            if len(args) >= 1:
                table_literals = literals_of(args[2]) if len(args) >= 3 else []
                if len(args) >= 3 and not table_literals:
                    continue  # a table chosen at run time
                table = table_literals[0] if table_literals else ""
                if len(args) >= 2 and literals_of(args[1]) == [""]:
                    continue  # an optional entry: without it the key stands for itself
                wanted.append(((0,), (table or "Localizable",), BUNDLE_TABLES))
        for name, positions, tables, scope, folder in lookups:
            if name == text_ and applies(scope, relative):
                wanted.append((positions, tables, folder))
        for positions, tables, folder in wanted:
            for p in positions:
                if p >= len(args):
                    continue
                keys = literals_of(args[p])
                if not keys:
                    name = sole_name(args[p])
                    if name:
                        keys = assigned_literals(toks, name, scope_of, scope_of[i])
                        function = enclosing_function(toks, i)
                        if not keys and function and name in function[1]:
                            # A parameter handed on as the key: the function is a lookup too, in
                            # this file or in its area.
                            local = function[2] and not relative.endswith(".h")
                            scope = relative if local else relative.split("/")[0]
                            wrappers.append((function[0], (function[1].index(name),), tables, scope, folder))
                for key in keys:
                    found.append((key, tables, folder))
    return found, wrappers


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if d != "tests")
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                yield os.path.join(root, f)


# ---- strings tables ------------------------------------------------------------------------------

STRINGS_TOKEN = re.compile(
    r'\s+|//[^\n]*|/\*.*?\*/|(?P<q>"(?:[^"\\]|\\.)*")|(?P<u>[A-Za-z0-9_$+/:.\-]+)|(?P<p>[=;])', re.S)


def read_table(path):
    """The keys of a .strings file; raises ValueError on text the program would not read."""
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    items = []
    pos = 0
    while pos < len(text):
        m = STRINGS_TOKEN.match(text, pos)
        if not m:
            raise ValueError(f"{path}: cannot read at offset {pos}")
        pos = m.end()
        if m.group("q"):
            items.append(unquote(m.group("q")))
        elif m.group("u"):
            items.append(m.group("u"))
        elif m.group("p"):
            items.append(m.group("p"))
    keys = set()
    i = 0
    while i < len(items):
        if i + 3 < len(items) and items[i + 1] == "=" and items[i + 3] == ";":
            keys.add(items[i])
            i += 4
        elif i + 1 < len(items) and items[i + 1] == ";":
            keys.add(items[i])
            i += 2
        else:
            raise ValueError(f"{path}: entry {len(keys) + 1} after the last good one is not 'key = value;'")
    return keys


STATE_TOOLTIP = re.compile(r'<state\b[^>]*?\stooltip="([^"]*)"', re.S)


def skin_tooltips(root):
    """(tooltip, skin file) of every button state of the skins below resources/skins."""
    out = []
    for folder, dirs, files in os.walk(os.path.join(root, "resources", "skins")):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(".xml"):
                path = os.path.join(folder, f)
                with open(path, encoding="utf-8", errors="replace") as xml:
                    for tip in STATE_TOOLTIP.findall(xml.read()):
                        out.append((html.unescape(tip), os.path.relpath(path, root)))
    return out


def header_functions(sources):
    """The names of the functions the headers declare: defined in a source file, they serve the
    whole area, not only their own file."""
    names = set()
    for relative, text in sources:
        if not relative.endswith(".h"):
            continue
        toks = tokens(text)
        for i, (kind, name) in enumerate(toks):
            if kind == "name" and i + 1 < len(toks) and toks[i + 1][1] == "(" and is_definition(toks, i):
                names.add(name)
    return names


def discovered_lookups(sources):
    """LOOKUPS and the functions that hand a parameter on to a lookup, to any depth."""
    lookups = list(LOOKUPS)
    declared = header_functions(sources)
    while True:
        added = False
        for relative, text in sources:
            for wrapper in lookups_in(relative, text, lookups)[1]:
                name, positions, tables, scope, folder = wrapper
                if scope == relative and name in declared:
                    wrapper = (name, positions, tables, relative.split("/")[0], folder)
                if wrapper not in lookups:
                    lookups.append(wrapper)
                    added = True
        if not added:
            return lookups


def missing_keys(root):
    """Sorted lines "key (tables) — file" for keys that none of their tables holds."""
    src = os.path.join(root, "src")
    cache = {}

    def has(folder, table, key):
        path = os.path.join(root, folder, table + ".strings")
        if path not in cache:
            cache[path] = read_table(path) if os.path.isfile(path) else set()
        return key in cache[path]

    sources = []
    for path in source_files(src):
        with open(path, encoding="utf-8", errors="replace") as f:
            sources.append((os.path.relpath(path, src), f.read()))
    lookups = discovered_lookups(sources)
    missing = {}
    for relative, text in sources:
        for key, tables, folder in lookups_in(relative, text, lookups)[0]:
            if not key or any(has(folder, t, key) for t in tables):
                continue
            missing.setdefault((key, tables), set()).add(relative)
    for tip, skin in skin_tooltips(root):
        if tip and not has(BUNDLE_TABLES, "Tooltips", tip):
            missing.setdefault((tip, ("Tooltips",)), set()).add(skin)
    return sorted(f'"{k}" ({"/".join(t)}) in {", ".join(sorted(files))}' for (k, t), files in missing.items())


# ---- the scanner on small sources ----------------------------------------------------------------

SELF_CASES = [
    # (file below src/, source, keys the scan must find)
    ("devices/A.cpp", 'void f() { app::Controller_Text("Alpha"); }', {"Alpha"}),
    ("devices/A.cpp", 'void f() { Controller_Text(prefix + "_1"); }', set()),
    ("devices/A.cpp", 'void f() { x(Controller_Text(on ? "One" : "Two")); }', {"One", "Two"}),
    ("devices/A.cpp", 'std::string Controller_Text(const std::string& key);', set()),
    ("devices/A.cpp", '// Controller_Text("Commented")\n/* infoPlistText("Block") */', set()),
    ("devices/A.cpp", 'void f() { const char* key = "K1"; if (b) key = "K2"; DeviceTexts::infoPlistText(key); }',
     {"K1", "K2"}),
    ("devices/A.cpp", 'namespace n {\nvoid g() { name = "Other"; }\nvoid f() { Controller_Text(name); }\n}', set()),
    ("devices/A.cpp", 'namespace n {\nconstexpr const char* kKey = "Constant";\nvoid f() { Controller_Text(kKey); }\n}',
     {"Constant"}),
    ("devices/A.cpp", 'void f() { alert(localized("Title_1"), localized("Info_1", "fallback")); }',
     {"Title_1", "Info_1"}),
    ("devices/A.cpp", 'void f() { Controller_Text(fillPattern("Not_A_Key", n)); }', set()),
    ("devices/A.cpp", 'void f() { b->localizedStringForKey("Tip", "No translation", "Tooltips"); }', {"Tip"}),
    ("devices/A.cpp", 'void f() { b->localizedStringForKey(k, "No translation", table); }', set()),
    ("skin/A.cpp", 'void f() { localized("Only_In_Devices"); }', set()),
    ("devices/A.cpp", 'void f() { Controller_Text(std::string("Wrapped")); }', {"Wrapped"}),
    # Functions and lambdas that hand a parameter on as the key are lookups as well.
    ("main_window/A.cpp", 'void f() { auto say = [&](const char* a, const char* b) { show(Controller_Text(a), '
                          'Controller_Text(b)); };\n say("Lambda_1", "Lambda_2"); }', {"Lambda_1", "Lambda_2"}),
    ("main_window/A.cpp", 'namespace {\nstd::string text(const char* key, const char* fallback) {\n'
                          '  std::string t = app::Controller_Text(key); return t; }\n}\n'
                          'void g() { x(text("Helper_Key", "Fallback")); }', {"Helper_Key"}),
    ("main_window/A.cpp", 'std::string text(const char* key) { return Controller_Text(key); }\n'
                          'void g() { if (ok) { x(text("Nested")); } }', {"Nested"}),
    ("main_window/A.cpp", 'void g(const std::string& key) { if (key.empty()) return; Controller_Text(key); }\n'
                          'void h() { other("Not_Through_g"); }', set()),
]


def self_test():
    failures = 0
    for relative, source, expected in SELF_CASES:
        lookups = discovered_lookups([(relative, source)])
        got = {k for k, _, _ in lookups_in(relative, source, lookups)[0]}
        if got != expected:
            failures += 1
            print(f"scan of {source!r} in {relative}: found {sorted(got)}, expected {sorted(expected)}")
    with tempfile.TemporaryDirectory() as tree:
        os.makedirs(os.path.join(tree, "src", "devices"))
        os.makedirs(os.path.join(tree, BUNDLE_TABLES))
        with open(os.path.join(tree, "src", "devices", "D.cpp"), "w") as f:
            f.write('void f() { Controller_Text("In_Localizable"); Controller_Text("Nowhere");\n'
                    '  DeviceTexts::infoPlistText("Only_Localizable"); DeviceTexts::infoPlistText("In_Info"); }\n')
        with open(os.path.join(tree, BUNDLE_TABLES, "InfoPlist.strings"), "w") as f:
            f.write('/* c */ "In_Info" = "x";\n')
        with open(os.path.join(tree, BUNDLE_TABLES, "Localizable.strings"), "w") as f:
            f.write('"In_Localizable" = "a \\"quoted\\" text";\n"Only_Localizable" = "y";\n')
        os.makedirs(os.path.join(tree, "resources", "skins", "S"))
        with open(os.path.join(tree, "resources", "skins", "S", "config.xml"), "w") as f:
            f.write('<imagebutton id="B" tooltip="Not a state\'s"><state name="a" tooltip="Tip &amp; more"/>'
                    '<state name="b"\n tooltip="Known"/><state name="c" tooltip=""/></imagebutton>\n')
        with open(os.path.join(tree, BUNDLE_TABLES, "Tooltips.strings"), "w") as f:
            f.write('"Known" = "Known";\n')
        # A forwarder declared in a header and defined in one source file serves its whole area.
        os.makedirs(os.path.join(tree, "src", "devices", "windows"))
        with open(os.path.join(tree, "src", "devices", "windows", "Frame.h"), "w") as f:
            f.write('std::string Frame_Text(const std::string& key, const std::string& fallback);\n')
        with open(os.path.join(tree, "src", "devices", "windows", "Frame.cpp"), "w") as f:
            f.write('std::string Frame_Text(const std::string& key, const std::string& fallback) {\n'
                    '  return Controller_Text(key); }\n')
        with open(os.path.join(tree, "src", "devices", "windows", "Window.cpp"), "w") as f:
            f.write('void g() { Frame_Text("Through_The_Header", "Fallback"); }\n')
        got = [line.split('"')[1] for line in missing_keys(tree)]
        if got != ["Nowhere", "Only_Localizable", "Through_The_Header", "Tip & more"]:
            failures += 1
            print(f"missing keys of the small tree: {got}")
        with open(os.path.join(tree, BUNDLE_TABLES, "Localizable.strings"), "w") as f:
            f.write('"Broken" = "no semicolon"\n"Next" = "x";\n')
        try:
            missing_keys(tree)
            failures += 1
            print("a table without its ';' was read")
        except ValueError:
            pass
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) == 3 and argv[1] == "--lookups":
        src = os.path.join(argv[2], "src")
        sources = []
        for path in source_files(src):
            with open(path, encoding="utf-8", errors="replace") as f:
                sources.append((os.path.relpath(path, src), f.read()))
        for name, positions, tables, scope, folder in discovered_lookups(sources):
            print(name, positions, "/".join(tables), scope or "everywhere")
        return 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    try:
        missing = missing_keys(argv[1])
    except ValueError as e:
        print(e)
        return 1
    if missing:
        print(f"{len(missing)} text keys are looked up but no strings table they are read from holds them:")
        for line in missing:
            print("  " + line)
        return 1
    print("every literal text key has its text")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
