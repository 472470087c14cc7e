// The Modem_Image_Library plug-in bundle: the program's own library class, made through the bundle's factory.
#include "foundation/Bundle.h"
#include "update_content/libraries/Modem_Image_Library.h"

using update_content::Modem_Image_Library;

AIRDECK_PRINCIPAL_CLASS(Modem_Image_Library, update_client::Update_Library)
