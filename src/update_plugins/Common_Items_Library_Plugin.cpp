// The Common_Items_Library plug-in bundle: the program's own library class, made through the bundle's factory.
#include "foundation/Bundle.h"
#include "update_content/libraries/Common_Items_Library.h"

using update_content::Common_Items_Library;

AIRDECK_PRINCIPAL_CLASS(Common_Items_Library, update_client::Update_Library)
