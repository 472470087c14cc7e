#pragma once
// Keyed archives in the NSKeyedArchiver form: a property list (binary by default) of the shape
//
//   { "$archiver" = "NSKeyedArchiver"; "$version" = 100000;
//     "$top" = { root = <uid 1>; };
//     "$objects" = ( "$null", <object 1>, <object 2>, ... ); }
//
// in which every object is referred to by its index in "$objects" (a UID; UID 0 is nil).
// Strings, numbers and data stand in "$objects" as themselves; arrays, dictionaries and dates are
// dictionaries with a "$class" UID that points at a class description
// { "$classname" = NSArray; "$classes" = (NSArray, NSObject); } and hold their contents under
// "NS.objects" (arrays), "NS.keys" + "NS.objects" (dictionaries) or "NS.time" (dates, seconds
// since 2001).
//
// The writer handles every fnd::Value kind except null and uid. The reader accepts exactly the
// classes NSArray, NSMutableArray, NSDictionary, NSMutableDictionary, NSString, NSMutableString,
// NSData, NSMutableData, NSDate and NSNumber, and refuses anything else, references that form a
// cycle, nil inside a collection, non-string dictionary keys, nesting or expansion beyond the
// limits and oversize input, each with a clear error.

#include <string>

#include "foundation/Bytes.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Value.h"

namespace fnd {

// Limits and choices for decoding a keyed archive.
struct KeyedArchiveDecodeOptions {
  std::string topKey = "root";         // the "$top" entry to decode
  size_t maxBytes = size_t(16) << 20;  // larger input is refused
  size_t maxDepth = 128;               // nesting of arrays and dictionaries
  size_t maxObjects = 1'000'000;       // decoded values, counting every reuse of a shared object
};

class KeyedArchive {
 public:
  using DecodeOptions = KeyedArchiveDecodeOptions;

  // NSKeyedArchiver archivedDataWithRootObject: the archive of `root` (under "$top" key `topKey`)
  // in `format`.
  static Status archivedDataWithRootObject(const Value& root, Bytes& out,
                                           plist::Format format = plist::Format::Binary,
                                           const std::string& topKey = "root");

  // NSKeyedUnarchiver unarchiveObjectWithData: decodes the object under "$top" key
  // `options.topKey`. On failure `out` is null and the Status says why. An archive whose root is
  // nil decodes to a null Value successfully.
  static Status unarchiveObjectWithData(const Bytes& data, Value& out, const DecodeOptions& options = {});
};

}  // namespace fnd
