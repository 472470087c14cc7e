// The Application_Packages_Library plug-in bundle: the program's own library class, made through the bundle's factory.
#include "foundation/Bundle.h"
#include "update_content/libraries/Application_Packages_Library.h"

using update_content::Application_Packages_Library;

AIRDECK_PRINCIPAL_CLASS(Application_Packages_Library, update_client::Update_Library)
