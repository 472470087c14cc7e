// NQLProfileManager: carrier profile import. The carrier's profiles arrive as the update client's
// cached WiMAX carrier file (root "profiles", one "profile" element each); when the cached file is
// newer than the one imported last, the technology's carrier profiles are replaced by the file's.

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "foundation/XmlTree.h"
#include "profiles_and_gps/Carrier_Xml_Reading.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/ProfileAdditions.h"
#include "profiles_and_gps/Profile_Update_Registry.h"

namespace pgs {
namespace {

// Reached on each use rather than cached; importCarrierProfilesIfNeeded reads and records its
// check dates through it.
fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// Without a controller the answer is false, so the import runs with none of the Kestrel Canada
// steps.
bool Kestrel_Canada() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  return c && c->Is_Skin_Choice_Kestrel_Canada();
}

std::optional<std::string> Feature(const std::string& path) {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  return c ? c->Get_Feature(path) : std::nullopt;
}

// True only for a stored string of at least one character; a missing key, an array or an empty
// string all count as empty. The callers rely on this before they read the first character or keep
// an existing name.
bool Non_Empty_String(const fnd::Value& profile, std::string_view key) {
  const fnd::Value* v = profile.find(key);
  return v && v->string() && !v->string()->empty();
}

// The entries of a frequency value: its elements, or a single string as one entry.
void Add_Entries(const fnd::Value& value, std::vector<std::string>& ordered, std::set<std::string>& seen) {
  // The set decides whether an entry is new, while the vector keeps the order of first appearance,
  // so a frequency listed under two bandwidths appears once. Elements that are not strings are
  // dropped.
  auto add = [&](const fnd::Value& v) {
    if (const std::string* s = v.string())
      if (seen.insert(*s).second) ordered.push_back(*s);
  };
  if (const auto* array = value.array())
    for (const auto& v : *array) add(v);
  else
    add(value);
}

// The bandwidth step of a profile read from a single value container.
void Bandwidth_Step(fnd::Value& profile) {
  // The order of the pairs is the order of the merged list. With centerfrequency10MHz holding
  // ["2600", "2610"] and centerfrequency5MHz holding "2610", centerfrequency becomes ["2600",
  // "2610"], bw10MHz and bw5MHz become "1", and the other two flags "0".
  const std::pair<const char*, const char*> pairs[] = {{"centerfrequency10MHz", "bw10MHz"},
                                                       {"centerfrequency875MHz", "bw875MHz"},
                                                       {"centerfrequency7MHz", "bw7MHz"},
                                                       {"centerfrequency5MHz", "bw5MHz"}};
  std::vector<std::string> frequencies;
  std::set<std::string> seen;
  for (const auto& [frequencyKey, flagKey] : pairs) {
    // The flag follows the presence of the key alone, even when its value yields no usable entry.
    if (const fnd::Value* f = profile.find(frequencyKey)) {
      Add_Entries(*f, frequencies, seen);
      profile.set(flagKey, "1");
    } else {
      profile.set(flagKey, "0");
    }
  }
  // With nothing collected, a centerfrequency that addValues read straight from the file stays as
  // it is; otherwise the merged list replaces it, as an array even for a single entry.
  if (!frequencies.empty()) {
    fnd::Value::Array array;
    for (auto& f : frequencies) array.emplace_back(std::move(f));
    profile.set("centerfrequency", fnd::Value(std::move(array)));
  }
  // 10 MHz is the fallback: a profile with none of the four frequency keys still ends with bw10MHz
  // "1", although the loop has just set it to "0". This must therefore run after the loop.
  if (!isTrue(profile["bw5MHz"]) && !isTrue(profile["bw7MHz"]) && !isTrue(profile["bw875MHz"]))
    profile.set("bw10MHz", "1");
}

}  // namespace

// Decides whether the cached file may replace the stored profiles. All the checks on the file come
// before the first removal, so an absent, unreadable or already imported file leaves both the
// store and the recorded date untouched.
void NQLProfileManager::importCarrierProfilesIfNeeded(const std::string& technology) {
  auto* role = app::Controller_Profiles_And_Gps();
  if (!role) return;
  Profile_Update_Registry* registry = role->Get_Profile_Update_Registry();
  if (!registry) return;
  if (technology != "WiMAX") return;

  fnd::TextEncoding encoding = fnd::TextEncoding::UTF16;
  std::optional<fnd::Date> fileDate;
  std::optional<fnd::Bytes> bytes =
      registry->Load_Encrypted_File_From_Best_Cache(k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK, &encoding, &fileDate);
  if (!bytes || bytes->empty()) return;
  // The decoded text is thrown away; this only tests that the bytes are readable in the reported
  // encoding. The parser below works on the raw bytes.
  if (!fnd::decodeText(*bytes, encoding)) return;

  fnd::XmlDocument document = fnd::parseXml(*bytes);
  if (!document) return;
  const fnd::XmlNode* root = document->rootElement();
  // The root must be named "profiles" and carry at least one attribute; anything else is refused
  // while the old profiles are still in place.
  if (!root || root->string() != "profiles" || root->attributes().empty()) return;

  // The check dates are kept in the preferences, which hold whole seconds only: the file's date is
  // compared and recorded as whole seconds too, or a file with a fraction of a second would look
  // newer than itself at every start.
  if (fileDate) *fileDate = fnd::Date::fromReference(std::trunc(fileDate->sinceReference()));
  fnd::Value::Dictionary check = Defaults().dictionaryForKey(k_Profile_Check_Key).value_or(fnd::Value::Dictionary{});
  auto recorded = check.find(technology);
  // A recorded value that is not a date counts as no record, so the file is imported. Equal dates
  // are skipped: a file dated 1000.7 seconds is cut to 1000, and a record of 1000 then stops the
  // import.
  if (recorded != check.end() && recorded->second.isDate()) {
    // A file without a date cannot be shown to be newer than the recorded one.
    if (!fileDate || *fileDate <= *recorded->second.getDate()) {
      app::Controller_Log(fnd::substitute(
          "importCarrierProfilesIfNeeded::Skipping carrier profile data, newer data already loaded, for technology: %@",
          technology));
      return;
    }
  }
  app::Controller_Log(
      fnd::substitute("importCarrierProfilesIfNeeded::Loading new carrier profiles for technology: %@", technology));
  // A file without a date leaves no record, so a later call may import it again; the removal below
  // then keeps its WiMAX profiles from being stored twice.
  if (fileDate) {
    // The dictionary was read whole and only this entry is replaced, so the dates of other
    // technologies survive the write.
    check[technology] = fnd::Value(*fileDate);
    Defaults().setObject(k_Profile_Check_Key, fnd::Value(std::move(check)));
    Defaults().synchronize();
  }

  removeProfilesForTechnology(technology, std::string("Carrier"));
  // This goes further than the line above: carrier profiles of every technology go, not just the
  // WiMAX ones.
  if (Kestrel_Canada()) removeCarrierProfiles();
  // No technology is passed, so each "profile" element names its own through its "type" attribute
  // or a "technology" child.
  importCarrierProfiles(*root, std::nullopt, std::string("profile"));
}

// Turns each selected element into one profile and appends it to the store. Nothing is compared
// with what is already stored, so the caller must remove the old carrier profiles first. Without a
// rootName the given node itself is the single profile.
void NQLProfileManager::importCarrierProfiles(const fnd::XmlNode& root, const std::optional<std::string>& technology,
                                              const std::optional<std::string>& rootName) {
  if (technology && *technology == "Other") return;
  std::vector<const fnd::XmlNode*> elements;
  if (rootName)
    elements = root.elements(*rootName);
  else
    elements.push_back(&root);
  if (elements.empty()) {
    app::Controller_Log("Unsupported XML for Profile Import");
    return;
  }
  app::Controller_Log(fmt::format("importCarrierProfiles::Number of Profiles: {}", elements.size()));

  for (const fnd::XmlNode* element : elements) {
    // The "Carrier" type is what the removal steps look for; a profile stored without it would
    // outlive the next import.
    fnd::Value profile = fnd::Value::dictionaryOf({{"Veldra Profile Type", "Carrier"}, {"Veldra Profile Mode", "Automatic"}});
    if (element->attributes().empty()) {
      app::Console_Log("SERIOUS WARNING : Carrier Profile has no type, name or label, ignoring...");
      continue;
    }
    std::string name = getAttributeValueForKey(*element, "name");
    // An empty name leaves the key unset, which lets an "operator" child supply the name later in
    // addValues.
    if (!name.empty()) profile.set("Veldra Profile Name", name);
    std::string id = getAttributeValueForKey(*element, "id");
    app::Controller_Log(fnd::substitute("id:\n%@", id));
    if (!id.empty()) profile.set("CarrierProfileId", id);
    profile.set("CM Profile Label", getAttributeValueForKey(*element, "label"));

    if (technology) {
      profile.set("Veldra Profile Technology", *technology);
    } else {
      // The match is exact and case-sensitive. Any other type sets neither technology nor icon
      // here, and only a "technology" child can still provide them.
      std::string type = getAttributeValueForKey(*element, "type");
      if (type == "WIMAX") {
        profile.set("Veldra Profile Technology", "WiMAX");
        profile.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/wimax.ico"));
      } else if (type == "GPRS") {
        profile.set("Veldra Profile Technology", "GSM Devices");
        profile.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/mobile.ico"));
      }
    }

    std::vector<const fnd::XmlNode*> children = Carrier_Child_Elements(*element);
    // A single child element is taken as a container whose children are the values; otherwise the
    // values sit directly under the profile element. Only the container form gets the bandwidth
    // flags.
    if (children.size() == 1) {
      const fnd::XmlNode& container = *children.front();
      std::string carrierId = getAttributeValueForKey(container, "CarrierProfileId");
      // The container's own id wins over the "id" attribute of the profile element.
      if (!carrierId.empty()) profile.set("CarrierProfileId", carrierId);
      addValues(container, profile);
      Bandwidth_Step(profile);
    } else {
      addValues(*element, profile);
    }

    // Must follow addValues, which creates this key from the realm inside "identity".
    // "example.net" becomes "@example.net", and a realm that already starts with "@" is kept.
    // front() needs a non-empty string, hence the check.
    if (Non_Empty_String(profile, "identity.realm")) {
      std::string realm = profile["identity.realm"].toString();
      if (realm.front() != '@') profile.set("identity.realm", "@" + realm);
    }
    const fnd::Value& napids = profile["napids"];
    profile.set("UseNapFiltering", napids.isArray() || napids.isString() ? "Yes" : "No");

    // The store is read again for each profile because Write_Profiles replaces the whole array;
    // the fresh copy contains the profiles appended in earlier turns.
    fnd::Value::Array profiles = Read_Profiles();
    profiles.push_back(std::move(profile));
    Write_Profiles(profiles);
  }
}

// Maps the child elements to profile keys in document order, so for most names a later element
// overwrites an earlier one. Names without a branch of their own are stored under the element
// name, which is how keys such as "napids" get in.
void NQLProfileManager::addValues(const fnd::XmlNode& element, fnd::Value& profile) const {
  for (const Carrier_Xml_Child& child : Carrier_Child_Nodes(element)) {
    if (!child.element) continue;
    const fnd::XmlNode& c = *child.element;
    const std::string& name = c.string();
    std::string text = c.textContent();
    // Skipped explicitly, since the last branch would otherwise store it under its own name.
    if (name == "ProfileName") {
      continue;
    } else if (name == "technology") {
      // Overrides the technology taken from the "type" attribute; other texts leave it alone.
      if (text == "GPRS" || text == "CDMA") {
        profile.set("Veldra Profile Technology", text == "GPRS" ? "GSM Devices" : "CDMA Devices");
        profile.set("Veldra Profile Icon Path 1", Icon_Path("TechIcons/mobile.ico"));
      }
    } else if (name == "promptmsg") {
      profile.set("Prompt Message", text);
    } else if (name == "operator") {
      // Only fills a gap: a name from the attribute or an earlier child stays, whereas "name" and
      // "ssid" replace it.
      if (!Non_Empty_String(profile, "Veldra Profile Name")) profile.set("Veldra Profile Name", text);
    } else if (name == "name") {
      if (!text.empty()) profile.set("Veldra Profile Name", text);
    } else if (name == "apn") {
      profile.set("Access Point Name", text);
    } else if (name == "dialnum") {
      if (!text.empty()) profile.set("Dialed Number", text);
    } else if (name == "username") {
      if (!text.empty()) profile.set("identity.username", text);
    } else if (name == "password") {
      if (!text.empty()) profile.set("identity.password", text);
    } else if (name == "ssid") {
      profile.set("Veldra Profile Name", text);
      profile.set("SSID", text);
    } else if (name == "browser") {
      profile.set("Veldra Profile Auto Launch Browser", getAttributeValueForKey(c, "launch") == "yes" ? "Yes" : "No");
      // The file says whether to use the proxy and the profile says whether to disable it, so the
      // value is inverted: "yes" gives "No", anything else "Yes".
      profile.set("Disable Proxy Settings", getAttributeValueForKey(c, "useproxy") == "yes" ? "No" : "Yes");
      profile.set("Veldra Profile Auto Launch Browser URL", text);
    } else if (name == "NorquillEapMethod" || name == "identity") {
      addChildren(c, name, profile);
    } else if (name == "international") {
      addInternationalChildren(c, profile);
    } else if (!Carrier_Child_Nodes(c).empty()) {
      profile.set(name, Carrier_Comma_Rule(Carrier_First_Child_Text(c)));
    }
  }

  if (Kestrel_Canada()) {
    // The test is for the key, not its text: a "browser" element with an empty address still keeps
    // the feature file's start page out.
    if (!profile.contains("Veldra Profile Auto Launch Browser URL")) {
      if (auto url = Feature("fm ::group ::feature :>id :=WWAN ::setting :>id :=DefaultCarrierProfileStartURL ::value")) {
        profile.set("Veldra Profile Auto Launch Browser", "Yes");
        profile.set("Veldra Profile Auto Launch Browser URL", *url);
      }
    }
    auto launcher = Feature("fm ::group ::feature :>id :=AppManager ::setting :>id :=DefaultProfileSetting");
    profile.set("Veldra Profile Enable Application Launcher", launcher && isTrue(std::string_view(*launcher)) ? "Yes" : "No");
  }
}

// Flattens nested elements into dotted keys, so a realm inside "identity" becomes
// "identity.realm". One child node makes a leaf, two or more recurse with the longer prefix, and
// an empty element yields no key.
void NQLProfileManager::addChildren(const fnd::XmlNode& element, const std::string& prefix, fnd::Value& profile) const {
  for (const Carrier_Xml_Child& child : Carrier_Child_Nodes(element)) {
    if (!child.element) continue;
    const fnd::XmlNode& c = *child.element;
    auto grandchildren = Carrier_Child_Nodes(c);
    std::string key = prefix + "." + c.string();
    if (grandchildren.size() == 1)
      profile.set(key, Carrier_Comma_Rule(grandchildren.front().wholeText()));
    else if (grandchildren.size() >= 2)
      addChildren(c, key, profile);
  }
}

void NQLProfileManager::addInternationalChildren(const fnd::XmlNode& element, fnd::Value& profile) const {
  fnd::Value::Array regions;
  for (const fnd::XmlNode* country : element.elements("country")) {
    fnd::Value region = fnd::Value(fnd::Value::Dictionary{});
    std::string priority = getAttributeValueForKey(*country, "priority");
    if (!priority.empty()) region.set("InternationalPriority", priority);
    std::string id = getAttributeValueForKey(*country, "id");
    if (!id.empty()) region.set("InternationalCountry", id);
    auto children = Carrier_Child_Nodes(*country);
    // A country with fewer than two child nodes is dropped, even if it has a priority and an id.
    if (children.size() < 2) continue;
    for (const Carrier_Xml_Child& child : children)
      if (child.element) region.set(child.element->string(), Carrier_Comma_Rule(child.element->textContent()));
    regions.push_back(std::move(region));
  }
  // The key is absent rather than an empty array when no country qualified.
  if (!regions.empty()) profile.set("international", fnd::Value(std::move(regions)));
}

}  // namespace pgs
