/*
 * Flattens a Value tree into a table of objects that point at each other by index, and rebuilds
 * the tree from such a table. Encoding walks the tree depth first, gives values slots in $objects,
 * then wraps the table with $archiver, $version and $top and hands it to the property list writer.
 * Decoding parses the property list, checks that wrapper and follows references from $top, under
 * limits on bytes, depth and expanded objects. An Encoder or Decoder serves one call, since its
 * tables and counters are never reset.
 */
#include "foundation/KeyedArchive.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>

namespace fnd {
namespace {

constexpr const char* kArchiver = "NSKeyedArchiver";
// Written to new archives; the reader only checks that $version is an integer, not that it equals
// this.
constexpr std::int64_t kVersion = 100000;

// References are indexes into objects_, so slots may be appended or filled in place but never
// removed or reordered.
class Encoder {
 public:
  // Slot 0 is taken first because the decoder reads reference 0 as nil; real objects start at 1.
  Encoder() { objects_.push_back(Value("$null")); }

  // After a failure the table may hold unfilled placeholders, so the caller has to drop the
  // encoder. The depth limit bounds the recursion.
  Status encode(const Value& v, size_t depth, Uid& ref) {
    if (depth > 512) return Status::failure("cannot archive: nested too deeply");
    switch (v.type()) {
      case Value::Type::Null: return Status::failure("cannot archive a null value inside a collection");
      case Value::Type::Uid: return Status::failure("cannot archive a uid value");
      case Value::Type::String: {
        // The index is computed before the push, so it names the slot the string is about to get.
        // Equal strings share one: ["a", "a"] becomes $null at 0, the array at 1, "a" at 2 and the
        // NSArray class at 3, with both elements referring to 2.
        auto [it, fresh] = strings_.try_emplace(*v.string(), Uid{objects_.size()});
        if (fresh) objects_.push_back(v);
        ref = it->second;
        return Status::success();
      }
      case Value::Type::Bool:
      case Value::Type::Integer:
      case Value::Type::Real:
      case Value::Type::Data:
        // These are not shared; equal numbers or data blocks each get their own slot.
        ref = add(v);
        return Status::success();
      case Value::Type::Date: {
        ref = add(Value());
        Value d = Value::dictionaryOf({{"$class", classRef("NSDate")}, {"NS.time", v.getDate()->sinceReference()}});
        objects_[ref.value] = std::move(d);
        return Status::success();
      }
      case Value::Type::Array: {
        // The placeholder reserves the parent's slot before its children are appended. Only the
        // index is kept, because growing objects_ would invalidate a pointer or reference to the
        // slot.
        ref = add(Value());
        Value::Array refs;
        for (const auto& e : *v.array()) {
          Uid r;
          if (auto st = encode(e, depth + 1, r); !st) return st;
          refs.push_back(Value(r));
        }
        // classRef may append to objects_ and move its storage, so the right side must be complete
        // before the slot is looked up. C++17 orders an assignment that way.
        objects_[ref.value] =
            Value::dictionaryOf({{"$class", classRef("NSArray")}, {"NS.objects", Value(std::move(refs))}});
        return Status::success();
      }
      case Value::Type::Dictionary: {
        ref = add(Value());
        Value::Array keys, values;
        // Keys and values are pushed in pairs, so position i in NS.keys belongs to position i in
        // NS.objects. Keys go through the same string sharing: {"x": "x"} uses one slot for both.
        for (const auto& [k, e] : *v.dictionary()) {
          Uid kr, vr;
          if (auto st = encode(Value(k), depth + 1, kr); !st) return st;
          if (auto st = encode(e, depth + 1, vr); !st) return st;
          keys.push_back(Value(kr));
          values.push_back(Value(vr));
        }
        objects_[ref.value] = Value::dictionaryOf({{"$class", classRef("NSDictionary")},
                                                   {"NS.keys", Value(std::move(keys))},
                                                   {"NS.objects", Value(std::move(values))}});
        return Status::success();
      }
    }
    return Status::failure("cannot archive: unknown value kind");
  }

  // Leaves the encoder without its table, so nothing may be encoded afterwards.
  Value::Array takeObjects() { return std::move(objects_); }

 private:
  Uid add(Value v) {
    objects_.push_back(std::move(v));
    return Uid{objects_.size() - 1};
  }

  // Adds a class description on first use and returns the same reference from then on.
  Value classRef(const std::string& name) {
    auto it = classes_.find(name);
    if (it != classes_.end()) return Value(it->second);
    Uid r = add(Value::dictionaryOf(
        {{"$classname", name}, {"$classes", Value::arrayOf({Value(name), Value("NSObject")})}}));
    classes_.emplace(name, r);
    return Value(r);
  }

  Value::Array objects_;
  std::map<std::string, Uid> strings_;
  std::map<std::string, Uid> classes_;
};

// A reference as it stands in an archive: a UID, or in the XML form the dictionary
// {"CF$UID" = n} that XML property lists use for one.
std::optional<Uid> uidOf(const Value& v) {
  if (auto u = v.getUid()) return u;
  // The size test keeps a larger dictionary that merely contains this key from passing as a
  // reference. {"CF$UID" = 3} gives 3, while -1 gives nothing.
  if (v.isDictionary() && v.size() == 1) {
    if (auto n = v["CF$UID"].getInteger(); n && *n >= 0) return Uid{static_cast<std::uint64_t>(*n)};
  }
  return std::nullopt;
}

// Keeps references to the object table and the options, so both must outlive it.
class Decoder {
 public:
  Decoder(const Value::Array& objects, const KeyedArchive::DecodeOptions& o) : objects_(objects), options_(o) {}

  Status decode(Uid ref, size_t depth, Value& out) {
    // Nil is not counted against the limits. Collections refuse it, but a root reference of 0
    // decodes successfully to a null value.
    if (ref.value == 0) {
      out = Value();
      return Status::success();
    }
    if (ref.value >= objects_.size())
      return fail(fmt::format("a reference ({}) points past the {} archived objects", ref.value, objects_.size()));
    // Counts visits, not distinct slots. An array referring twice to an array that refers twice to
    // one string costs 1 + 2 + 4 = 7, so a small table cannot expand without bound through
    // sharing.
    if (++produced_ > options_.maxObjects)
      return fail(fmt::format("more than {} objects once shared objects are expanded", options_.maxObjects));
    if (depth > options_.maxDepth) return fail(fmt::format("nested deeper than {} levels", options_.maxDepth));
    const Value& obj = objects_[ref.value];
    switch (obj.type()) {
      case Value::Type::String:
      case Value::Type::Bool:
      case Value::Type::Integer:
      case Value::Type::Real:
      case Value::Type::Data:
        out = obj;
        return Status::success();
      case Value::Type::Dictionary: break;
      default:
        return fail(fmt::format("object {} is a bare {}, which an archive does not hold", ref.value, obj.typeName()));
    }
    // Holds only the objects on the current path, so one object may be used in several places
    // while a loop back to an ancestor fails.
    if (!active_.insert(ref.value).second) return fail("the archive refers to itself (a cycle)");
    // The status is kept until the entry is erased, so success and failure both leave active_
    // balanced.
    Status st = decodeObject(ref, obj, depth, out);
    active_.erase(ref.value);
    return st;
  }

 private:
  static Status fail(const std::string& why) { return Status::failure("cannot decode the keyed archive: " + why); }

  Status className(const Value& obj, std::string& name) {
    auto cls = uidOf(obj["$class"]);
    if (!cls) return fail("an object has no $class");
    if (cls->value == 0 || cls->value >= objects_.size()) return fail("a $class reference is out of range");
    const Value& desc = objects_[cls->value];
    auto n = desc["$classname"].getString();
    if (!n) return fail("a class description has no $classname");
    name = *n;
    return Status::success();
  }

  // Checks every entry up front, which is why callers dereference uidOf without testing it again.
  // The returned pointer refers into the object table.
  Status refs(const Value& obj, const char* key, const Value::Array*& out) {
    out = obj[key].array();
    if (!out) return fail(fmt::format("a collection has no {} array", key));
    for (const auto& r : *out)
      if (!uidOf(r)) return fail(fmt::format("{} holds something other than references", key));
    return Status::success();
  }

  Status decodeObject(Uid ref, const Value& obj, size_t depth, Value& out) {
    std::string cls;
    if (auto st = className(obj, cls); !st) return st;
    if (cls == "NSArray" || cls == "NSMutableArray") {
      const Value::Array* items;
      if (auto st = refs(obj, "NS.objects", items); !st) return st;
      Value::Array a;
      a.reserve(items->size());
      for (const auto& r : *items) {
        Value e;
        if (auto st = decode(*uidOf(r), depth + 1, e); !st) return st;
        // Only reference 0 yields null here, since a null slot elsewhere in the table is already
        // an error.
        if (e.isNull()) return fail("nil inside an array");
        a.push_back(std::move(e));
      }
      out = Value(std::move(a));
      return Status::success();
    }
    if (cls == "NSDictionary" || cls == "NSMutableDictionary") {
      const Value::Array *keys, *values;
      if (auto st = refs(obj, "NS.keys", keys); !st) return st;
      if (auto st = refs(obj, "NS.objects", values); !st) return st;
      if (keys->size() != values->size()) return fail("a dictionary has different numbers of keys and objects");
      Value::Dictionary d;
      for (size_t i = 0; i < keys->size(); ++i) {
        Value k, e;
        if (auto st = decode(*uidOf((*keys)[i]), depth + 1, k); !st) return st;
        if (!k.isString()) return fail(fmt::format("a dictionary key is a {}, not a string", k.typeName()));
        if (auto st = decode(*uidOf((*values)[i]), depth + 1, e); !st) return st;
        if (e.isNull()) return fail("nil inside a dictionary");
        // A repeated key replaces the earlier value, so the last pair wins.
        d.insert_or_assign(*k.string(), std::move(e));
      }
      out = Value(std::move(d));
      return Status::success();
    }
    if (cls == "NSString" || cls == "NSMutableString") {
      if (auto s = obj["NS.string"].getString()) {
        out = Value(*s);
        return Status::success();
      }
      if (auto b = obj["NS.bytes"].data()) {
        out = Value(stringOf(*b));
        return Status::success();
      }
      return fail("a string object holds no NS.string");
    }
    if (cls == "NSData" || cls == "NSMutableData") {
      // The first key that holds data wins.
      for (const char* key : {"NS.data", "NS.bytes"}) {
        if (auto b = obj[key].data()) {
          out = Value(*b);
          return Status::success();
        }
      }
      return fail("a data object holds no NS.data");
    }
    if (cls == "NSDate") {
      const Value& t = obj["NS.time"];
      // An integer is accepted too and converted to a real.
      if (!t.isReal() && !t.isInteger()) return fail("a date object holds no NS.time");
      out = Value(Date::fromReference(t.toReal()));
      return Status::success();
    }
    if (cls == "NSNumber") {
      for (const char* key : {"NS.intval", "NS.dblval", "NS.boolval", "NS.number"}) {
        const Value& n = obj[key];
        if (n.isNumber()) {
          out = n;
          return Status::success();
        }
      }
      return fail("a number object holds no value");
    }
    // Class names are matched against the fixed list above; subclasses are not recognised through
    // $classes.
    return fail(fmt::format("object {} is of class {}, which is not accepted here", ref.value, cls));
  }

  const Value::Array& objects_;
  const KeyedArchive::DecodeOptions& options_;
  std::set<std::uint64_t> active_;
  size_t produced_ = 0;
};

}  // namespace

Status KeyedArchive::archivedDataWithRootObject(const Value& root, Bytes& out, plist::Format format,
                                                const std::string& topKey) {
  out.clear();
  if (root.isNull()) return Status::failure("cannot archive a null root object");
  Encoder enc;
  Uid top;
  if (auto st = enc.encode(root, 0, top); !st) return st;
  // The root was encoded first, so top is slot 1. Reading the archive back needs the same topKey
  // in the options.
  Value archive = Value::dictionaryOf({{"$archiver", kArchiver},
                                       {"$version", kVersion},
                                       {"$top", Value::dictionaryOf({{topKey, Value(top)}})},
                                       {"$objects", Value(enc.takeObjects())}});
  return plist::serialize(archive, format, out);
}

Status KeyedArchive::unarchiveObjectWithData(const Bytes& data, Value& out, const DecodeOptions& options) {
  // Cleared first and assigned only at the end, so a failure leaves a null value rather than a
  // partial tree.
  out = Value();
  if (data.size() > options.maxBytes)
    return Status::failure(
        fmt::format("cannot decode the keyed archive: {} bytes is larger than the limit of {}", data.size(), options.maxBytes));
  Value archive;
  plist::ReadOptions ro;
  ro.maxBytes = options.maxBytes;
  // The deepest reference in XML form sits in five nested containers: archive, $objects, object,
  // NS.objects, CF$UID dictionary. Depth through references is limited separately by
  // options.maxDepth.
  ro.maxDepth = 8;  // the archive's own structure is shallow; objects nest through references
  if (auto st = plist::parse(data, archive, ro); !st) return Status::failure("cannot decode the keyed archive: " + st.message);
  if (!archive.isDictionary()) return Status::failure("cannot decode the keyed archive: not a dictionary");
  if (archive["$archiver"].toString() != kArchiver)
    return Status::failure("cannot decode the keyed archive: $archiver is not NSKeyedArchiver");
  if (!archive["$version"].isInteger()) return Status::failure("cannot decode the keyed archive: no $version");
  const Value::Array* objects = archive["$objects"].array();
  if (!objects) return Status::failure("cannot decode the keyed archive: no $objects array");
  auto top = uidOf(archive["$top"][options.topKey]);
  if (!top) return Status::failure(fmt::format("cannot decode the keyed archive: $top has no {} reference", options.topKey));
  Decoder dec(*objects, options);
  Value result;
  if (auto st = dec.decode(*top, 0, result); !st) return st;
  out = std::move(result);
  return Status::success();
}

}  // namespace fnd
