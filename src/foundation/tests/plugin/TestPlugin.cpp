// The principal class of the bundle tests' plug-in.

#include "TestGreeter.h"
#include "foundation/Bundle.h"

namespace {

class Test_Plugin_Greeter : public TestGreeter {
 public:
  std::string greet(const std::string& name) const override { return "hello, " + name; }
};

}  // namespace

AIRDECK_PRINCIPAL_CLASS(Test_Plugin_Greeter, TestGreeter)
