/*
 * Writes the details of a failed update transfer to the debug log, flushing after each line, and
 * adds the process's open-file limit when that is low.
 */
#include "update_client/Update_Manager_Support_Callbacks.h"

#include <sys/resource.h>

#include <fmt/format.h>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"

namespace update_client {

namespace {

// Without a controller in this role the line is still logged, only not flushed.
void Log_And_Flush(const std::string& line) {
  app::Controller_Log(line);
  if (auto* controller = app::Controller_Role<app::Controller_Device_Manager_Services>()) controller->Flush_Debug_Log_Buffer();
}

}  // namespace

void Update_Manager_Support_Callbacks::Log_Failure_Details(const HTTP_Transfer_Error& error) {
  Log_And_Flush("UPDATE IO ERROR : Function = [connection:didFailWithError:] connection = [" + initial_Request + "] error = [" +
                error.localized_Description + " " + error.failing_URL + "]");
  Log_And_Flush(fmt::format("UPDATE IO ERROR : Connection failed! Error - Raw User Dictionary = {{ domain = {}; code = {}; "
                            "description = {}; URL = {} }}",
                            error.domain, error.code, error.localized_Description, error.failing_URL));
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    // The hard limit counts unless it is 31001 or more, or unlimited; then the soft one does. Hard
    // unlimited with soft 256 gives 256 and a note; hard 4096 gives 4096 and none.
    const rlim_t allowed = limit.rlim_max >= 31001 || limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max;
    if (allowed <= 2999) Log_And_Flush(fmt::format("UPDATE IO ERROR : note : total files allowed open = {}", allowed));
  }
}

}  // namespace update_client
