/*
 * Runs a state machine from nested dictionaries. An event, raised by a caller or by a fired timer,
 * is looked up in the current state's dictionary; it may enter another state and then send a
 * method to the delegate. Entering a state swaps the whole set of event timers, kept in a map by
 * event name. A fired timer only posts its event to the run loop, so its callback never changes
 * the state itself.
 */
#include "app_services/ZVStateTable.h"

#include <any>
#include <vector>

#include "controller_api/Controller_Dialog_Services.h"
#include "foundation/Strings.h"

namespace app {
namespace {

// A timer's seconds: a number, or a text that reads as one; nullopt otherwise.
std::optional<double> secondsOf(const fnd::Value& v) {
  if (v.isNumber()) return v.toReal();
  if (const std::string* s = v.string()) return fnd::doubleValue(*s);
  return std::nullopt;
}

}  // namespace

// The private constructor rules out std::make_shared. A shared pointer must own the table, or
// weak_from_this gives the timer callbacks nothing to lock.
std::shared_ptr<ZVStateTable> ZVStateTable::create(fnd::RunLoop& loop) {
  return std::shared_ptr<ZVStateTable>(new ZVStateTable(loop));
}

ZVStateTable::~ZVStateTable() {
  stopTimers();
}

void ZVStateTable::setCurrentStateDictionary(const fnd::Value& state) {
  mCurrentState = state;
  // A null dictionary drops the name too, so changeState has to set the dictionary first and the
  // name second.
  if (state.isNull()) mCurrentStateName.reset();
}

void ZVStateTable::setCurrentStateName(const std::optional<std::string>& name) { mCurrentStateName = name; }

void ZVStateTable::setStateTable_withInitialState(const fnd::Value& table,
                                                  const std::optional<std::string>& initialState) {
  mStateTable = table;
  if (table.isNull()) {
    stopTimers();
    setCurrentStateDictionary(fnd::Value());
    setCurrentStateName(std::nullopt);
    return;
  }
  if (!initialState) {
    Controller_Log(fnd::substitute("No Initial State Specified For State Table: %@", table.description()));
    stopTimers();
    setCurrentStateDictionary(fnd::Value());
    return;
  }
  changeState(*initialState);
}

void ZVStateTable::changeState(const std::string& stateName) {
  if (mStateTable.isNull()) return;
  const fnd::Value* state = mStateTable.find(stateName);
  if (!state) {
    Controller_Log(fnd::substitute("State Missing From State Table: %@", stateName));
    return;
  }
  // The old timers stop before the dictionary is replaced, and the new ones start last because
  // startTimers reads mCurrentState. Entering the current state again therefore restarts its
  // timers.
  stopTimers();
  setCurrentStateDictionary(*state);
  setCurrentStateName(stateName);
  Controller_Log(fnd::substitute("New State: %@", stateName));
  startTimers();
}

bool ZVStateTable::checkEvent(const std::string& eventName) {
  if (!mCurrentStateName) return false;
  const fnd::Value* event = mCurrentState.find(eventName);
  if (!event) return false;
  // The event dictionary may go away with the state change below: keep a copy.
  const fnd::Value handled = *event;
  Controller_Log(fnd::substitute("Event: %@ Handled By State: %@", eventName, *mCurrentStateName));
  bool changed = false;
  if (const fnd::Value* next = handled.find("State Name"); next && !next->isNull()) {
    changed = true;
    changeState(next->toString(next->description()));
  }
  // Sent after the state change, so a delegate that asks for the current state sees the new one.
  if (const fnd::Value* method = handled.find("Transition Method"); method && method->isString() && mDelegate) {
    if (!mDelegate->Perform_Transition_Method(*method->string()))
      Controller_Log(fnd::substitute("Delegate Does Not Respond To Transition Method: %@", *method->string()));
  }
  return changed;
}

void ZVStateTable::startTimers() {
  const auto* events = mCurrentState.dictionary();
  if (!events) return;
  // A strong capture would form a cycle: the table owns the timer through mEventTimers, and the
  // timer owns its callback.
  std::weak_ptr<ZVStateTable> weak = weak_from_this();
  for (const auto& [eventName, event] : *events) {
    std::optional<double> single = secondsOf(event["Single Timer"]);
    std::optional<double> repeating = secondsOf(event["Repeating Timer"]);
    if (!single && !repeating) continue;
    // The one-shot delay wins when both keys give seconds: a single 2 with a repeating 5 fires
    // once, after 2 seconds.
    const bool repeats = !single.has_value();
    const double seconds = single ? *single : *repeating;
    auto timer = fnd::Timer::make(
        seconds, repeats,
        [weak, repeats](fnd::Timer& t) {
          if (auto self = weak.lock()) repeats ? self->invokeRepeatingTimer(t) : self->invokeSingleTimer(t);
        },
        std::string(eventName));
    // changeState has already emptied the map, so this matters when startTimers is called by
    // itself: the earlier timer would otherwise lose its entry without being invalidated.
    if (auto old = mEventTimers.find(eventName); old != mEventTimers.end()) old->second->invalidate();
    loop_.addTimer(timer, fnd::ModeSet::DefaultAndModal());
    mEventTimers[eventName] = timer;
  }
}

void ZVStateTable::stopTimers() {
  auto timers = std::move(mEventTimers);
  mEventTimers.clear();
  for (auto& [name, timer] : timers) timer->invalidate();
}

// checkEvent uses whatever state is current when the posted call runs, not the one in which the
// timer fired.
void ZVStateTable::raiseLater(const std::string& eventName) {
  std::weak_ptr<ZVStateTable> weak = weak_from_this();
  loop_.post([weak, eventName] {
    if (auto self = weak.lock()) self->checkEvent(eventName);
  });
}

void ZVStateTable::invokeSingleTimer(fnd::Timer& timer) {
  const auto* name = std::any_cast<std::string>(&timer.userInfo());
  if (!name) return;
  // Copied because `name` points into the timer, and erasing the map entry may release it.
  const std::string eventName = *name;
  // Comparing addresses leaves a newer timer registered for the same event in place.
  if (auto it = mEventTimers.find(eventName); it != mEventTimers.end() && it->second.get() == &timer)
    mEventTimers.erase(it);
  raiseLater(eventName);
}

void ZVStateTable::invokeRepeatingTimer(fnd::Timer& timer) {
  if (const auto* name = std::any_cast<std::string>(&timer.userInfo())) raiseLater(*name);
}

void ZVStateTable::testStateTable(fnd::RunLoop& loop) {
  struct Example_Delegate : ZVStateTable_Delegate {
    bool Perform_Transition_Method(const std::string& name) override {
      if (name != "displayNotification") return false;
      Controller_Log("ZVStateTable test : displayNotification");
      return true;
    }
  } delegate;
  using V = fnd::Value;
  V table = V::dictionaryOf({
      {"State 1", V::dictionaryOf({{"Event 1", V::dictionaryOf({{"State Name", "State 2"}})},
                                   {"Event 5", V::dictionaryOf({{"Transition Method", "displayNotification"}})}})},
      {"State 2", V::dictionaryOf({{"Event 2", V::dictionaryOf({{"State Name", "State 3"},
                                                                {"Transition Method", "displayNotification"}})},
                                   {"Event 4", V::dictionaryOf({{"State Name", "State 3X"}})}})},
      {"State 3", V::dictionaryOf({{"Event 3", V::dictionaryOf({{"State Name", "State 4"},
                                                                {"Transition Method", "NoSelector"}})}})},
      {"State 3X", V::dictionaryOf({{"Event 1", V::dictionaryOf({{"State Name", "State 1"}})}})},
      {"State 4", V::dictionaryOf({{"Event 4", V::dictionaryOf({{"State Name", "State 1"}, {"Repeating Timer", 5.0}})},
                                   {"Event 5", V::dictionaryOf({{"State Name", "State 5"}})}})},
  });
  auto machine = create(loop);
  machine->setDelegate(&delegate);
  machine->setStateTable_withInitialState(table, std::string("State 1"));
  // From State 1, Event 5 only notifies and Event 2 is not handled. Event 1 leads to State 2,
  // Event 2 to State 3, and Event 3 to State 4 with a method the delegate refuses. Event 5 names
  // State 5, which the table lacks, so State 4 stays; Event 4 then returns to State 1 and Event 1
  // ends in State 2.
  for (const char* event : {"Event 5", "Event 2", "Event 1", "Event 2", "Event 3", "Event 5", "Event 4", "Event 1"})
    machine->checkEvent(event);
  machine->setStateTable_withInitialState(V(), std::nullopt);
}

}  // namespace app
