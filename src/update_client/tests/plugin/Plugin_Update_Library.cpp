// An update library in a plug-in bundle, for the library loader's tests: it wants every answer.
#include "foundation/Bundle.h"
#include "update_client/tests/support/Fake_Update_Library.h"

namespace {
class Plugin_Update_Library : public update_test::Fake_Library {};
}  // namespace

AIRDECK_PRINCIPAL_CLASS(Plugin_Update_Library, update_client::Update_Library)
