/*
 * Writes one log line for a failed transfer, joining the initial request to the error's
 * description and failing URL; an empty one is replaced by a fixed text, so the gap itself is
 * visible in the log.
 */
#include "update_client/Update_Manager_Downloader_Callbacks.h"

#include "controller_api/Controller_Services.h"

namespace update_client {

void Update_Manager_Downloader_Callbacks::Log_Failure_Details(const HTTP_Transfer_Error& error) {
  const std::string description =
      error.localized_Description.empty() ? "<DRIVER FAILED TO SET LOCALIZED DESCRIPTION>" : error.localized_Description;
  const std::string url =
      error.failing_URL.empty() ? "<DRIVER FAILED TO SET NSErrorFailingURLStringKey in USER INFO>" : error.failing_URL;
  app::Controller_Log("UPDATE IO ERROR : Function = [connection:didFailWithError:] connection = [" + initial_Request +
                      "] error = [" + description + " " + url + "]");
}

}  // namespace update_client
