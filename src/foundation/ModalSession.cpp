#include "foundation/ModalSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <vector>

namespace fnd {
namespace {

std::vector<ModalSession*>& sessions() {
  thread_local std::vector<ModalSession*> stack;
  return stack;
}

// Gives a window its own modality back once it has been hidden.
class Modality_Restorer : public QObject {
 public:
  Modality_Restorer(QWidget* window, Qt::WindowModality modality) : QObject(window), modality_(modality) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched == parent() && !static_cast<QWidget*>(watched)->isVisible()) {
      static_cast<QWidget*>(watched)->setWindowModality(modality_);
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  Qt::WindowModality modality_;
};

}  // namespace

ModalSession::ModalSession(QWidget* window, RunLoop& loop) : loop_(loop), window_(window) {
  useQt_ = loop_.driver() != nullptr && QCoreApplication::instance() != nullptr;
}

std::shared_ptr<ModalSession> ModalSession::begin(QWidget* window, RunLoop& loop) {
  std::shared_ptr<ModalSession> s(new ModalSession(window, loop));
  loop.pushModal();
  sessions().push_back(s.get());
  if (window) {
    // Qt takes a window's modality when it shows the window: a window not yet shown is made
    // application-modal first. One already on the screen is left as it is: hiding and showing it
    // again can leave it unmapped under a window manager, and then nothing takes input.
    if (!window->isVisible() && window->windowModality() != Qt::ApplicationModal) {
      s->savedModality_ = window->windowModality();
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
  // The window's own modality comes back. Qt frees the other windows when a modal window hides, so
  // a window still on the screen stays modal until the caller closes it: never hidden and shown
  // again here.
  if (window_ && savedModality_) {
    if (window_->isVisible()) new Modality_Restorer(window_, *savedModality_);
    else window_->setWindowModality(*savedModality_);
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
