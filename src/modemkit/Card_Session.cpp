/*
 * Holds the process's single session, constructed on the first Card() call.
 */
#include "modemkit/Card_Session.h"

Card_Session& Card() {
  static Card_Session session;
  return session;
}
