#pragma once
// Property lists: reading and writing fnd::Value trees in the XML ("<plist version="1.0">") and the
// binary ("bplist00") formats, in memory and in files. libplist does the encoding; this layer adds
// strict checking of the XML form (so a damaged file is an error with a line number, not a
// half-read value), limits on size and nesting, and safe file writes.
//
// What a property list can hold: bool, integer, real, string, data, date, array, dictionary, and
// (for keyed archives) uid. A null Value anywhere in the tree cannot be written and is an error.
// XML dates hold whole seconds (the format's "YYYY-MM-DDTHH:MM:SSZ"); binary dates keep
// microseconds. Integers are signed 64-bit;
// uids are 32-bit (a wider one is refused on both reading and writing).
//
// Every operation returns an fnd::Status; nothing throws.

#include <sys/types.h>

#include <string>

#include "foundation/Bytes.h"
#include "foundation/Files.h"
#include "foundation/Value.h"

namespace fnd::plist {

enum class Format { Xml, Binary };

struct ReadOptions {
  // When false, binary input is refused ("binary property lists are not accepted here"): for
  // files that must stay readable and editable as text.
  bool allowBinary = true;
  // Inputs larger than this are refused before parsing.
  size_t maxBytes = size_t(64) << 20;
  // Arrays and dictionaries nested deeper than this are refused.
  size_t maxDepth = 256;
};

// Parses `bytes` (XML or binary, told apart by the "bplist00" signature) into `out`. On failure
// `out` is left null and the Status says what is wrong. `format`, when given, receives the format
// that was read.
Status parse(const Bytes& bytes, Value& out, const ReadOptions& options = {}, Format* format = nullptr);

// Encodes `value` in `format`. Fails for a null value anywhere in the tree.
Status serialize(const Value& value, Format format, Bytes& out);

// Reads and parses a property-list file. Errors name the path.
Status readFile(const std::string& path, Value& out, const ReadOptions& options = {},
                Format* format = nullptr);

// Writes `value` to `path` atomically (a private temporary file beside it, then rename), so a
// reader sees the old or the new file, never a part.
Status writeFile(const std::string& path, const Value& value, Format format = Format::Xml,
                 mode_t mode = 0644);

// Creates `path` with `value`, failing when anything (a symbolic link included) already stands
// there; the link is never followed.
Status createFile(const std::string& path, const Value& value, Format format = Format::Xml,
                  mode_t mode = 0644);

}  // namespace fnd::plist
