#include "foundation/ModalSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <vector>

namespace fnd {
namespace {

std::vector<ModalSession*>& sessions() {
  thread_local std::vector<ModalSession*> stack;
  return stack;
}

}  // namespace

ModalSession::ModalSession(QWidget* window, RunLoop& loop) : loop_(loop), window_(window) {
  useQt_ = loop_.driver() != nullptr && QCoreApplication::instance() != nullptr;
}

std::shared_ptr<ModalSession> ModalSession::begin(QWidget* window, RunLoop& loop) {
  std::shared_ptr<ModalSession> s(new ModalSession(window, loop));
  loop.pushModal();
  sessions().push_back(s.get());
  if (window) {
    if (window->windowModality() != Qt::ApplicationModal) {
      s->savedModality_ = window->windowModality();
      if (window->isVisible()) window->hide();
      window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    window->raise();
    window->activateWindow();
  }
  return s;
}

ModalSession::~ModalSession() { end(); }

void ModalSession::end() {
  if (ended_) return;
  ended_ = true;
  auto& st = sessions();
  st.erase(std::remove(st.begin(), st.end(), this), st.end());
  loop_.popModal();
  if (eventLoop_) eventLoop_->exit(0);
  if (window_ && savedModality_) {
    // A visible window takes a new modality only when shown again.
    const bool visible = window_->isVisible();
    if (visible) window_->hide();
    window_->setWindowModality(*savedModality_);
    if (visible) window_->show();
  }
}

ModalSession* ModalSession::current() {
  auto& st = sessions();
  return st.empty() ? nullptr : st.back();
}

int ModalSession::depth() { return int(sessions().size()); }

bool ModalSession::stop(int code) {
  ModalSession* s = current();
  if (!s) return false;
  s->finish(code);
  return true;
}

void ModalSession::finish(int code) {
  if (result_) return;
  result_ = code;
  if (eventLoop_) eventLoop_->exit(0);
  loop_.wake();
}

int ModalSession::runPass() {
  if (result_) return *result_;
  if (ended_) return kModalResponseAbort;
  if (loop_.exitRequested()) {
    result_ = kModalResponseAbort;
    return *result_;
  }
  if (useQt_) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    loop_.driverPass();
  } else {
    loop_.runModeUntil(Mode::ModalPanel(), loop_.now(), [this] { return result_.has_value(); });
  }
  return result_ ? *result_ : kModalResponseContinue;
}

int ModalSession::run(QWidget* window, RunLoop& loop) {
  auto s = begin(window, loop);
  while (!s->result_) {
    if (loop.exitRequested() || s->ended_) {
      s->result_ = kModalResponseAbort;
      break;
    }
    if (s->useQt_) {
      QEventLoop el;
      s->eventLoop_ = &el;
      loop.driverPass();  // the mode just became ModalPanel: serve it and re-arm for it
      if (!s->result_) el.exec(QEventLoop::DialogExec);
      s->eventLoop_ = nullptr;
    } else {
      loop.runModeUntil(Mode::ModalPanel(), Date::distantFuture(), [&] { return s->result_.has_value(); });
    }
  }
  int code = *s->result_;
  s->end();
  return code;
}

}  // namespace fnd
