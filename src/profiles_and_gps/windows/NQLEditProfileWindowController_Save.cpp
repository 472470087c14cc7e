// Save and Cancel of the profile editor: cleaning and checking the WiMAX lists, completing the
// working copy and putting it into the profiles window's list.
#include <QApplication>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLEditProfileWindowController.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"

namespace pgs {

namespace {

// The number an entry reads as: its leading digits in `base`; 0 when it does not begin with one.
long Leading_Number(const fnd::Value& entry, int base) {
  // Integers and reals skip the digit scan. A real is cut toward zero, so 0.7 reads as 0 and
  // counts as a zero entry for removeZeroEntries.
  if (entry.isInteger()) return static_cast<long>(entry.toInteger());
  if (entry.isReal()) return static_cast<long>(entry.toReal());
  const std::string* text = entry.string();
  if (!text) return 0;
  long n = 0;
  // The scan stops at the first character that is not a digit of the base, and no sign, space or
  // prefix is skipped. In base 16 "1aF" gives 431, while "x1F" stops at once and gives 0.
  for (char c : *text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    if (n > (1L << 40)) break;  // far beyond any frequency or NAP ID
    n = n * base + digit;
  }
  return n;
}

}  // namespace

// Works on the working copy under `key`. A missing key stays missing, and a lone string is treated
// as a list of one. A value of another type is logged, with its type name put into `logLine`, and
// left as it is.
void NQLEditProfileWindowController::removeZeroEntries(const char* key, int base, const char* logLine) {
  const fnd::Value* value = mModifiedProfileDictionary.find(key);
  if (!value) return;
  if (!value->isArray() && !value->isString()) {
    app::Controller_Log(fnd::substitute(logLine, std::string(value->typeName())));
    return;
  }
  fnd::Value::Array list = value->isArray() ? *value->array() : fnd::Value::Array{*value};
  bool removed = false;
  // Walking from the back keeps the indexes still to be visited valid after an erase.
  for (size_t i = list.size(); i-- > 0;)
    if (Leading_Number(list[i], base) == 0) {
      list.erase(list.begin() + static_cast<long>(i));
      removed = true;
    }
  // Writing back only after a removal keeps an untouched lone string a string. A lone "0" becomes
  // an empty array, which is the form doSave tests for when it reports missing frequencies.
  if (removed) mModifiedProfileDictionary.set(key, fnd::Value(list));
}

// NAP IDs are read as hexadecimal, so "A0" counts as 160 and is kept; in base 10 it would read as
// 0 and be dropped.
void NQLEditProfileWindowController::removeInvalidNAPs() { removeZeroEntries("napids", 16, "theNAPs is a %@"); }

void NQLEditProfileWindowController::removeInvalidFreqs() { removeZeroEntries("centerfrequency", 10, "freqs is a %@"); }

// True when each frequency lies in at least one of kBands, both ends included; the first one
// outside them all decides for false. A missing key, an empty list or a value of another type
// passes, so emptiness has to be tested separately, as doSave does.
bool NQLEditProfileWindowController::FreqsInRange() const {
  const fnd::Value* value = mModifiedProfileDictionary.find("centerfrequency");
  if (!value) return true;
  if (!value->isArray() && !value->isString()) {
    app::Controller_Log(fnd::substitute("freqs is a %@", std::string(value->typeName())));
    return true;
  }
  const fnd::Value::Array list = value->isArray() ? *value->array() : fnd::Value::Array{*value};
  for (const fnd::Value& entry : list) {
    const long f = Leading_Number(entry, 10);
    bool inBand = false;
    for (const Band& band : kBands)
      if (f >= band.from && f <= band.to) inBand = true;
    if (!inBand) return false;
  }
  return true;
}

// Nothing reaches the profile list until both checks pass. After a failed check the window stays
// open on the cleaned working copy and the user can correct it.
void NQLEditProfileWindowController::doSave() {
  // 1. Zero entries go, and stay gone even when the checks fail.
  if (mNapTable) mNapTable->clearSelection();
  if (mfreqTable) mfreqTable->clearSelection();
  removeInvalidNAPs();
  removeInvalidFreqs();
  reloadWiMAXTables();
  bool ok = true;
  // 2.
  if (const fnd::Value* freqs = mModifiedProfileDictionary.find("centerfrequency");
      freqs && freqs->isArray() && freqs->array()->empty()) {
    // An empty array passes FreqsInRange, so this alert and the range alert do not both appear for
    // one save.
    app::NQLAlert::displayAlert_withInfo(kFrequencyAlertTitle, kNoFrequencyText, true, false);
    ok = false;
  }
  // 3.
  if (!FreqsInRange()) {
    app::NQLAlert::displayAlert_withInfo(kFrequencyAlertTitle, kFrequencyRangeText, true, false);
    ok = false;
  }
  if (!ok) {
    checkUI();
    return;
  }
  // 4.
  finalizeAnyInlineDNSEditing();
  saveSettings();
  mObservingTables = false;
  close();
}

// Completes the working copy and stores it whole. The type, technology and icon defaults fill in
// only missing keys, so values already in the profile survive.
void NQLEditProfileWindowController::saveSettings() {
  fnd::Value& copy = mModifiedProfileDictionary;
  // 1.
  if (!copy.contains("Veldra Profile Type")) copy.set("Veldra Profile Type", "User");
  if (!copy.contains("Veldra Profile Technology")) copy.set("Veldra Profile Technology", "CDMA Devices");
  if (!copy.contains("Veldra Profile Icon Path 1"))
    copy.set("Veldra Profile Icon Path 1", NQLProfileManager::Icon_Path("TechIcons/mobile.ico"));
  // 2.
  copy.erase("Virgin Profile");
  // 3.
  Profiles_Window_Services* services = Profiles_Window_Services::shared();
  const std::string mode = copy["Veldra Profile Mode"].toString();
  // Only a stored profile whose mode changes to Automatic or Prompt starts the timer check:
  // "Manual" to "Prompt" does, "Prompt" to "Manual" or an unchanged "Prompt" does not. The old
  // mode is read from the list, so this must come before the list entry is overwritten below.
  if ((mode == "Automatic" || mode == "Prompt") && !mNewProfile && mProfileArray &&
      mProfileIndex < static_cast<long>(mProfileArray->size())) {
    const fnd::Value* before = (*mProfileArray)[mProfileIndex].find("Veldra Profile Mode");
    if (before && before->toString() != mode && services) services->checkAutoConnectTimer(5.0);
  }
  // 4.
  removeInvalidFreqs();
  if (mProfileArray) {
    // An index at or past the end appends instead of replacing: with 3 profiles, index 3 adds a
    // fourth and index 2 replaces the last.
    if (mNewProfile || mProfileIndex >= static_cast<long>(mProfileArray->size())) mProfileArray->push_back(copy);
    else (*mProfileArray)[mProfileIndex] = copy;
  }
  // 5.
  if (hasTab(mIPSettingsTab) && services) services->refreshService();
}

// The edits live only in the working copy, so closing without saveSettings leaves the profile list
// as it was.
void NQLEditProfileWindowController::doCancel() {
  mObservingTables = false;
  close();
}

void NQLEditProfileWindowController::windowWillClose() {
  mObservingTables = false;
  WiMAXDialogWindowController::windowWillClose();
}

}  // namespace pgs
