#pragma once
// ZVStateTable: a small state machine driven by a table.
//
// The table is a dictionary: state name -> state dictionary; a state dictionary maps each event it
// handles to an event dictionary with the optional keys
//   "State Name"         the next state,
//   "Transition Method"  a method sent to the delegate (without argument),
//   "Single Timer"       seconds: raise this event once after that delay,
//   "Repeating Timer"    seconds: raise it repeatedly at that interval.
// The timers of a state run while it is the current state: entering a state stops the timers
// that were running and starts the new state's. They are registered for the default and the
// modal-panel run-loop modes, and a fired timer raises its event in a later pass of the table's
// run loop (the main loop in the program).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"

namespace app {

class ZVStateTable_Delegate {
 public:
  virtual ~ZVStateTable_Delegate() = default;
  // Sends the transition method `name`; false when the delegate does not respond to it.
  virtual bool Perform_Transition_Method(const std::string& name) = 0;
};

class ZVStateTable : public std::enable_shared_from_this<ZVStateTable> {
 public:
  // A table whose timers run on `loop`.
  static std::shared_ptr<ZVStateTable> create(fnd::RunLoop& loop = fnd::RunLoop::current());
  ~ZVStateTable();
  ZVStateTable(const ZVStateTable&) = delete;
  ZVStateTable& operator=(const ZVStateTable&) = delete;

  // The delegate is not owned; it must outlive the table or be replaced first.
  void setDelegate(ZVStateTable_Delegate* delegate) { mDelegate = delegate; }
  std::optional<std::string> currentStateName() const { return mCurrentStateName; }
  const fnd::Value& currentState() const { return mCurrentState; }

  // Replaces the table. A null table also clears the current state; a table without an initial
  // state is logged and leaves the machine without a state; otherwise the initial state is entered.
  void setStateTable_withInitialState(const fnd::Value& table, const std::optional<std::string>& initialState);
  // Enters `stateName` when the table has it (logged "New State: ..."); a missing state is logged
  // and changes nothing.
  void changeState(const std::string& stateName);
  // Handles `eventName` in the current state. Answers true exactly when the event names a next
  // state; false when there is no current state or it does not handle the event.
  bool checkEvent(const std::string& eventName);

  // Starts the timers of the current state's events (replacing any running for the same event).
  void startTimers();
  // Invalidates every running event timer.
  void stopTimers();
  // What a fired timer does: raises its event in a later pass; the one-shot form also forgets it.
  void invokeSingleTimer(fnd::Timer& timer);
  void invokeRepeatingTimer(fnd::Timer& timer);

  // Number of running event timers.
  size_t Event_Timer_Count() const { return mEventTimers.size(); }

  // Builds the four-state example table and drives it (a self-check of the class).
  static void testStateTable(fnd::RunLoop& loop = fnd::RunLoop::current());

 private:
  explicit ZVStateTable(fnd::RunLoop& loop) : loop_(loop) {}
  void setCurrentStateDictionary(const fnd::Value& state);
  void setCurrentStateName(const std::optional<std::string>& name);
  void raiseLater(const std::string& eventName);

  fnd::RunLoop& loop_;
  ZVStateTable_Delegate* mDelegate = nullptr;
  fnd::Value mStateTable;
  fnd::Value mCurrentState;
  std::optional<std::string> mCurrentStateName;
  std::map<std::string, std::shared_ptr<fnd::Timer>> mEventTimers;
};

}  // namespace app
