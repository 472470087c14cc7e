/*
 * Keeps one process-wide factory and makes web views through it; an empty std::function tests
 * false and so yields nullptr.
 */
#include "skin/WebView.h"

namespace skin {
namespace {
Web_View_Factory& Factory() {
  static Web_View_Factory factory;
  return factory;
}
}  // namespace

void Set_Web_View_Factory(Web_View_Factory factory) { Factory() = std::move(factory); }

std::unique_ptr<WebView> Make_Web_View(WebView::Delegate& delegate) {
  if (!Factory()) return nullptr;
  return Factory()(delegate);
}

}  // namespace skin
