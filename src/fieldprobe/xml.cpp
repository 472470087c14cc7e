/*
 * Builds an XML request from the stored radio values, posts it over HTTP with libcurl and reads
 * the next polling interval from the answer. The work runs on one thread started by xmlCreate:
 * xmlSignalToRun wakes it, xmlTxRx performs one exchange, and xmlTransactionComplete hands the
 * outcome to the caller once. All state lives in xmlData. The radio lock covers reading the
 * values, the transaction lock covers the result and its done count, and the event's own mutex
 * covers clearing the busy mark. xmlDestroy ends the thread before it releases these objects.
 */
#include "fieldprobe/xml.h"

#include <curl/curl.h>
#include <expat.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "fieldprobe/log.h"
#include "fieldprobe/wmx.h"

xmlRecord xmlData;

namespace {

const char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";  // xmlTimeFormat

std::string nowText() {
  char text[SVC_DATE_TEXT_SIZE];
  svcDateToString(time(nullptr), text);
  return text;
}

// Formats the time in UTC. strftime returns 0 when the text does not fit and leaves the buffer
// undefined, so it is then reset to an empty string.
void xmlSetTime(time_t t) {
  struct tm tmv;
  memset(&tmv, 0, sizeof tmv);
  gmtime_r(&t, &tmv);
  if (strftime(xmlData.dateTime, sizeof xmlData.dateTime, kTimeFormat, &tmv) == 0) xmlData.dateTime[0] = '\0';
}

void xmlAppendDateTime() {
  std::string s = std::string("<date-time>") + xmlData.dateTime + "</date-time>";
  xmlAppendString(s.c_str());
}

void xmlAppendMacAddr() {
  char mac[32];
  wmxGet_Mac_Address(mac, sizeof mac);
  std::string s = std::string("<macAddr>") + mac + "</macAddr>";
  xmlAppendString(s.c_str());
}

// Each metric is a two-digit hex index, an arrow, the value and a semicolon: index 0x0a with the
// value [] becomes 0a->[];
void xmlAppendQFIndexValue(uint32_t index, const char* value) {
  std::string s;
  char head[16];
  snprintf(head, sizeof head, "%02x->", index);
  s = head;
  s += value;
  s += ";";
  xmlAppendString(s.c_str());
}

// Writes the index in hex but the value in decimal, so index 0x08 with -10 becomes 08->-10;
void xmlAppendQFIndexSignedDecimalValue(uint32_t index, int32_t value) {
  char item[64];
  if (snprintf(item, sizeof item, "%02x->%d;", index, value) > 0) xmlAppendString(item);
}

// Goes through the signed writer, so a value above 2147483647 appears as a negative number:
// 4294967295 is written as -1.
void xmlAppendQFIndexUnsignedDecimalValue(uint32_t index, uint32_t value) {
  xmlAppendQFIndexSignedDecimalValue(index, static_cast<int32_t>(value));
}

// Sends only the low 32 bits of the counter, so 4294967301 is written as 5.
void xmlAppendQFIndexLongDecimalValue(uint32_t index, uint64_t value) {
  xmlAppendQFIndexSignedDecimalValue(index, static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// The getter is a template argument, so one body serves every getter with this signature. The
// getters are told the buffer size and cut longer text to 255 characters.
template <void (*Get)(char*, size_t)>
void appendText(uint32_t index) {
  char text[256];
  Get(text, sizeof text);
  xmlAppendQFIndexValue(index, text);
}

void xmlAppend_XML_QF_Scanned_Base_Stations() {
  // Static because the list can be too large for the thread's stack. This makes the function unfit
  // for concurrent calls; xmlExtractRadioDataSmall calls it with the radio lock held, which keeps
  // callers apart.
  static char text[XML_NEIGHBOUR_TEXT_SIZE];
  // A list that does not fit is logged but still sent, since the buffer then holds a properly
  // closed, shorter list.
  if (wmxGet_Scanned_Base_Stations(text, sizeof text) != 0) logMsg(APP_FLAG_ERROR, "ERROR:  WMX Neighbor List overflow\n");
  xmlAppendQFIndexValue(0x0a, text);
}

void xmlAppend_XML_QF_HARQRetTX() { appendText<wmxGet_HARQRetTX>(0x0c); }
void xmlAppend_XML_QF_HARQRetRX() { appendText<wmxGet_HARQRetRX>(0x0d); }
void xmlAppend_XML_QF_FrameRatio() { appendText<wmxGet_FrameRatio>(0x20); }

// --- the answer parser

void XMLCALL xmlElementStart(void* user, const XML_Char* name, const XML_Char** /*attributes*/) {
  auto* x = static_cast<xmlRecord*>(user);
  // Set at each start tag, so text counts as an interval only after PollingInterval was the last
  // element opened. The end tag does not reset it, but line breaks that follow are dropped by the
  // digit check in xmlDataHandler.
  x->elementState = strcmp(name, "PollingInterval") == 0 ? 1 : 0;
}

void XMLCALL xmlElementEnd(void* /*user*/, const XML_Char* name) { logMsg(APP_FLAG_XML, "%s\n", name); }

// Turns the text of PollingInterval into the new interval. Text with anything but digits in its
// first 32 characters is ignored as a whole, and the previous interval stays in force.
void XMLCALL xmlDataHandler(void* user, const XML_Char* s, int len) {
  auto* x = static_cast<xmlRecord*>(user);
  if (x->elementState != 1 || len <= 0) return;
  const int n = len < 32 ? len : 32;
  uint64_t value = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return;
    // Stops adding digits once the value reaches 100000000000, so it stays below 10^12 and cannot
    // overflow. Thirteen nines end as 999999999999.
    if (value < 100000000000ull) value = value * 10u + static_cast<uint64_t>(s[i] - '0');
  }
  if (value == 0) logMsg(APP_FLAG_NOTICE, "SVC:   Metrics collection disabled by %s\n", x->diagHost);
  // In this mode the lowest bit of the interval is a flag: 301 sets killTransaction and leaves an
  // interval of 300. The flag is cleared first, so an even interval switches it off again.
  if (x->dbgBackoff) {
    x->killTransaction = 0;
    if (value & 1u) {
      logMsg(APP_FLAG_NOTICE, "BACKOFF:  Kill Transaction\n");
      x->killTransaction = 1;
      value &= ~1ull;
    }
  }
  x->serverInterval = cfgSecondsToMs(value);
  logMsg(APP_FLAG_HTTP, "HTTP:  PollingInterval - %d\n", static_cast<int>(x->serverInterval));
}

void logPacket(const char* text) { logMsg(APP_FLAG_HTTP_PACKET, "HTTP: >>>\n%s\nHTTP: <<<\n", text); }

// Performs an exchange each time the event is signalled, until run is cleared.
void* xmlTxRxThread(void*) {
  while (xmlData.run.load()) {
    svcWaitForEvent(&xmlData.txRxEvent);
    svcLock(&xmlData.transaction);
    // Discards a result that nobody collected, so xmlTransactionComplete cannot report the
    // previous exchange as the outcome of this one.
    xmlData.transactionDone = 0;
    svcUnlock(&xmlData.transaction);
    // Checked again after the wait because xmlStopThread uses the same event to wake the thread;
    // that wake-up must not start an exchange.
    if (xmlData.run.load()) xmlTxRx();
    pthread_mutex_lock(&xmlData.txRxEvent.mutex);
    // Cleared only when no further request is waiting. xmlSignalToRun raises the count and the
    // mark under the same mutex, so a request that arrives during the exchange keeps the mark set.
    if (xmlData.txRxEvent.count == 0) xmlData.busy = 0;
    pthread_mutex_unlock(&xmlData.txRxEvent.mutex);
  }
  svcSignalEvent(&xmlData.txRxExit);
  return nullptr;
}

// Blocks until an exchange in progress has ended. run must be cleared before the signal, or the
// thread could wake, still see it set and go back to waiting.
void xmlStopThread() {
  xmlData.run = 0;
  svcSignalEvent(&xmlData.txRxEvent);
  svcWaitForEvent(&xmlData.txRxExit);
  pthread_join(xmlData.thread, nullptr);
}

}  // namespace

// Appends the text completely or not at all, and returns -1 if it does not fit. The comparison
// keeps room for the terminator: with 10 bytes left, 9 characters fit and 10 are refused.
// requestLength excludes the terminator, which the next call overwrites.
int xmlAppendString(const char* text) {
  const size_t len = strlen(text);
  if (len >= XML_BUFFER_SIZE - xmlData.requestLength) return -1;
  memcpy(xmlData.request + xmlData.requestLength, text, len + 1);
  xmlData.requestLength += static_cast<uint32_t>(len);
  return 0;
}

// Must run before each request is built, because xmlAppendString continues at requestLength.
void xmlReset(void) {
  memset(xmlData.request, 0, sizeof xmlData.request);
  xmlData.requestLength = 0;
  memset(xmlData.answer, 0, sizeof xmlData.answer);
  xmlData.answerLength = 0;
  memset(xmlData.dateTime, 0, sizeof xmlData.dateTime);
}

// Builds the whole request under the radio lock, so all radio values belong to the same state of
// the record. xmlReset must have run and systemUptime must be set beforehand, and the caller must
// not hold the lock itself.
void xmlExtractRadioDataSmall(void) {
  svcLock(&gRadioData.mutex);
  // The request carries the time the values were sampled, not the time it is sent.
  xmlSetTime(wmxGet_Sample_Time());
  xmlAppendString("<?xml version=\"1.0\" encoding=\"utf-8\" ?>");
  xmlAppendString("<request>");
  xmlAppendDateTime();
  xmlAppendMacAddr();
  xmlAppendString("<metric-string>");
  char text[256];
  xmlAppendQFIndexSignedDecimalValue(0x00, 3);
  xmlAppendQFIndexSignedDecimalValue(0x18, 2);
  wmxGet_BSID(text, sizeof text);
  xmlAppendQFIndexValue(0x01, text);
  xmlAppendQFIndexValue(0x2b, "UNKNOWN");
  xmlAppendQFIndexUnsignedDecimalValue(0x39, xmlData.systemUptime);
  xmlAppendQFIndexUnsignedDecimalValue(0x02, wmxGet_Center_Frequency());
  xmlAppendQFIndexUnsignedDecimalValue(0x03, wmxGet_Fixed_Bandwidth());
  // The interface list is read afresh for each request, so the address looked up next follows a
  // change of network.
  svcListInterfaces(xmlData.addresses);
  svcGet_IPAddress(xmlData.addresses, text);
  xmlAppendQFIndexValue(0x4a, text);
  appendText<wmxGet_RSSI_Reported>(0x04);
  appendText<wmxGet_RSSI_Std_Dev>(0x05);
  appendText<wmxGet_CINR_Reported>(0x06);
  appendText<wmxGet_CINR_Std_Dev>(0x07);
  xmlAppendQFIndexSignedDecimalValue(0x08, wmxGet_Transmit_Power());
  xmlAppendQFIndexUnsignedDecimalValue(0x09, wmxGet_Transmit_Headroom());
  appendText<wmxGet_Traffic_Rate_Downlink>(0x19);
  appendText<wmxGet_Traffic_Rate_Uplink>(0x1a);
  xmlAppendQFIndexValue(0x1d, wmxGet_Operational_Mode());
  xmlAppend_XML_QF_Scanned_Base_Stations();
  xmlAppend_XML_QF_HARQRetTX();
  xmlAppend_XML_QF_HARQRetRX();
  xmlAppendQFIndexUnsignedDecimalValue(0x12, wmxGet_Handover_Successes());
  xmlAppendQFIndexUnsignedDecimalValue(0x13, wmxGet_Handover_Failures());
  xmlAppendQFIndexUnsignedDecimalValue(0x14, wmxGet_MAP_Frames_Received_Decoded());
  xmlAppendQFIndexUnsignedDecimalValue(0x15, wmxGet_MAP_Frames_Received_Errors());
  xmlAppendQFIndexLongDecimalValue(0x1b, wmxGet_Frames_Received());
  xmlAppendQFIndexLongDecimalValue(0x1c, wmxGet_Frames_Transmitted());
  xmlAppendQFIndexSignedDecimalValue(0x1e, wmxGet_Preamble());
  xmlAppend_XML_QF_FrameRatio();
  xmlAppendQFIndexUnsignedDecimalValue(0x0f, wmxGet_Initial_Ranging_Failures());
  xmlAppendQFIndexUnsignedDecimalValue(0x11, wmxGet_Periodic_Ranging_Failures());
  xmlAppendQFIndexUnsignedDecimalValue(0x0e, wmxGet_Initial_Ranging_Success());
  xmlAppendQFIndexUnsignedDecimalValue(0x10, wmxGet_Periodic_Ranging_Success());
  xmlAppendQFIndexUnsignedDecimalValue(0x12, wmxGet_Handover_Successes());
  xmlAppendQFIndexUnsignedDecimalValue(0x13, wmxGet_Handover_Failures());
  xmlAppendQFIndexUnsignedDecimalValue(0x1f, wmxGet_Handover_Latency());
  xmlAppendQFIndexUnsignedDecimalValue(0x28, wmxGet_Airlink_Connect_Time_Active());
  xmlAppendQFIndexUnsignedDecimalValue(0x29, wmxGet_Airlink_Connect_Time_Idle());
  xmlAppendQFIndexUnsignedDecimalValue(0x2a, wmxGet_Airlink_Connect_Time_Sleep());
  xmlAppendQFIndexSignedDecimalValue(0x2c, wmxGet_Device_Temperature());
  xmlAppendQFIndexUnsignedDecimalValue(0x21, wmxGet_Handover_Attempts());
  // The version text includes the program version and several numbers, so it gets a larger buffer
  // than the other getters.
  char hw[512];
  wmxGet_HW_Version_Information(hw, sizeof hw);
  xmlAppendQFIndexValue(0x55, hw);
  uint32_t state = 0;
  svcGet_BackoffState(&state);
  xmlAppendQFIndexUnsignedDecimalValue(0x56, state);
  xmlAppendString("</metric-string>");
  xmlAppendString("<devicelog></devicelog>");
  xmlAppendString("</request>");
  svcUnlock(&gRadioData.mutex);
}

// The write callback for libcurl, which may call it several times per answer, so each call appends
// at answerLength. If the buffer fills up it returns fewer bytes than offered, and libcurl then
// fails the transfer with a write error.
size_t xmlUrlReader(void* data, size_t size, size_t count, void* target) {
  auto* x = static_cast<xmlRecord*>(target);
  const size_t offered = size * count;
  const char* in = static_cast<const char*>(data);
  size_t taken = 0;
  // The last byte is reserved: storing stops at XML_BUFFER_SIZE - 1 characters, which leaves the
  // terminator written below inside the buffer.
  while (taken < offered && x->answerLength <= XML_BUFFER_SIZE - 2) {
    x->answer[x->answerLength++] = in[taken++];
  }
  x->answer[x->answerLength] = '\0';
  return taken;
}

int xmlExtractServerData(void) {
  // Parsing starts at the response element, so anything in front of it, such as an XML
  // declaration, is skipped. An answer without that element is an error.
  const char* start = strstr(xmlData.answer, "<response>");
  if (!start) return -1;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return -1;
  XML_SetUserData(parser, &xmlData);
  XML_SetElementHandler(parser, xmlElementStart, xmlElementEnd);
  XML_SetCharacterDataHandler(parser, xmlDataHandler);
  const size_t len = xmlData.answer + xmlData.answerLength - start;
  // The final 1 tells expat that this is the complete document, so an unclosed element is reported
  // as an error. The handlers run during this call, so an interval read before the faulty spot has
  // already been stored.
  const XML_Status status = XML_Parse(parser, start, static_cast<int>(len), 1);
  XML_ParserFree(parser);
  return status == XML_STATUS_OK ? 0 : -1;
}

// Runs one exchange from start to end on the calling thread. OSTW_SUCCESS and OSTW_ERROR are
// published for xmlTransactionComplete; a setup error, such as no connection or an unknown host,
// is only returned and logged.
int xmlTxRx(void) {
  logMsg(APP_FLAG_XML, "XML:  >>> xmlTxRx()\n");
  int result = OSTW_ERROR;
  CURL* curl = nullptr;
  // Held just for the status check, because xmlExtractRadioDataSmall takes the same lock itself
  // further down.
  svcLock(&gRadioData.mutex);
  const int connected = wmxIs_DEV_STATUS_CONNECTED();
  svcUnlock(&gRadioData.mutex);
  if (!connected) {
    result = OSTW_XML_SETUP_ERROR;
  } else {
    xmlReset();
    xmlData.systemUptime = GetSystemUptime();
    logMsg(APP_FLAG_MIB, "MIB:   systemUptime - %ds\n", static_cast<int>(xmlData.systemUptime));
    xmlExtractRadioDataSmall();
    curl = curl_easy_init();
    if (!curl) {
      result = OSTW_ERROR;
    } else {
      const std::string url = std::string(xmlData.diagHost) + xmlData.diagPath;
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      // The server address comes from configuration: only plain or secure HTTP is spoken.
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      // Applies when the configured address names no scheme.
      curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
      curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, XML_HTTP_TIMEOUT_SECONDS);
      // Keeps libcurl from using signals for its timeouts, which is not suitable in a program with
      // several threads.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      // This makes the request a POST. libcurl keeps the pointer and does not copy the data, so
      // xmlData.request must stay unchanged until the transfer has ended.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, xmlData.request);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(xmlData.requestLength));
      memset(xmlData.answer, 0, sizeof xmlData.answer);
      xmlData.answerLength = 0;
      CURLcode rc = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, xmlUrlReader);
      bool ready = true;
      if (rc != CURLE_OK) {
        logMsg(APP_FLAG_ERROR, "ERROR:   Curl failed to set urlWriter - %s\n", curl_easy_strerror(rc));
        xmlData.net.rxCurlError++;
        result = OSTW_ERROR;
        ready = false;
      } else if ((rc = curl_easy_setopt(curl, CURLOPT_WRITEDATA, &xmlData)) != CURLE_OK) {
        logMsg(APP_FLAG_ERROR, "ERROR:   Curl failed to set write data - %s\n", curl_easy_strerror(rc));
        xmlData.net.rxCurlError++;
        result = OSTW_XML_SETUP_ERROR;
        ready = false;
      }
      if (ready) {
        const time_t started = time(nullptr);
        rc = curl_easy_perform(curl);
        // Covers transport failures only. An HTTP error status still counts as CURLE_OK here, and
        // such an answer is then judged by its content.
        if (rc != CURLE_OK) {
          logMsg(APP_FLAG_ERROR, "INFO:  curl_easy_perform() - (%d) %s\n", static_cast<int>(rc), curl_easy_strerror(rc));
          // A name that cannot be resolved is counted separately and treated as a setup error, so
          // it is not published as a failed transaction.
          if (rc == CURLE_COULDNT_RESOLVE_HOST) {
            xmlData.net.noHost++;
            result = OSTW_XML_SETUP_ERROR;
          } else {
            result = OSTW_ERROR;
          }
        } else {
          xmlData.net.txSuccess++;
          logMsg(APP_FLAG_HTTP, "\nHTTP:  Tx  %5d payload bytes in %2ds - %s\n", static_cast<int>(xmlData.requestLength),
                 static_cast<int>(time(nullptr) - started), nowText().c_str());
          logPacket(xmlData.request);
          // When the thread is being stopped, the sent request counts as success and the answer is
          // not evaluated.
          if (!xmlData.run.load()) {
            result = OSTW_SUCCESS;
          } else {
            // A completed transfer without any body is counted as a receive timeout and reported
            // as an error.
            if (xmlData.answerLength == 0) {
              xmlData.net.rxTimeout++;
              result = OSTW_ERROR;
            } else {
              xmlData.net.rxSuccess++;
              result = OSTW_SUCCESS;
            }
            const time_t a = time(nullptr);
            const time_t b = time(nullptr);
            logMsg(APP_FLAG_HTTP, "HTTP:  Rx  %5d payload bytes in %2ds - %s\n", static_cast<int>(xmlData.answerLength),
                   static_cast<int>(b - a), nowText().c_str());
            if (xmlData.answerLength != 0) logPacket(xmlData.answer);
            // A body that cannot be parsed turns the exchange into an error, although rxSuccess
            // has already counted its arrival.
            if (result == OSTW_SUCCESS && xmlExtractServerData() != 0) {
              result = OSTW_ERROR;
              logMsg(APP_FLAG_ERROR, "ERROR - xmlExtractServerData() fails\n");
            }
          }
        }
      }
      // No interval yet: the answer is written whenever any class is on, as if the packet class were.
      // The line is forced rather than the mask switched, since the main thread reads the mask.
      if (xmlData.serverInterval == 0 && logContext.dbgFlag != 0)
        logMsgForced("HTTP: >>>\n%s\nHTTP: <<<\n", xmlData.answer);
      curl_easy_cleanup(curl);
    }
  }
  if (result == OSTW_ERROR || result == OSTW_SUCCESS) {
    // While the kill flag from the last interval is set, even a successful exchange is reported as
    // failed. The flag stays until another interval arrives.
    if (xmlData.dbgBackoff && xmlData.killTransaction == 1) result = OSTW_ERROR;
    // Result and done count change together under the lock, so xmlTransactionComplete cannot see
    // the count without the matching result.
    svcLock(&xmlData.transaction);
    xmlData.transactionResult = result;
    xmlData.transactionDone++;
    svcUnlock(&xmlData.transaction);
    if (result != 0) logMsg(APP_FLAG_NOTICE, "BACKOFF:  xmlTxRx() returns OSTW_ERROR\n");
  } else {
    logMsg(APP_FLAG_NOTICE, "HTTP:  xmlTxRx() returns OSTW_XML_SETUP_ERROR\n");
  }
  logMsg(APP_FLAG_XML, "XML:  <<< xmlTxRx(%08x - %d)\n", static_cast<uint32_t>(result), result);
  return result;
}

// Resets the shared record, then creates the lock, the events and the thread. A null host or path
// becomes an empty string. Returns 0 once the thread is running and -1 otherwise.
int xmlCreate(cfgParams* /*cfg*/, const char* host, const char* path, uint8_t dbgBackoff) {
  xmlData.run = 0;
  xmlData.busy = 0;
  memset(xmlData.diagHost, 0, sizeof xmlData.diagHost);
  memset(xmlData.diagPath, 0, sizeof xmlData.diagPath);
  memset(&xmlData.net, 0, sizeof xmlData.net);
  xmlData.systemUptime = 0;
  memset(xmlData.addresses, 0, sizeof xmlData.addresses);
  xmlData.transactionResult = 0;
  xmlData.transactionDone = 0;
  xmlData.serverInterval = 0;
  xmlData.elementState = 0;
  xmlData.killTransaction = 0;
  xmlReset();
  snprintf(xmlData.diagHost, sizeof xmlData.diagHost, "%.1023s", host ? host : "");
  snprintf(xmlData.diagPath, sizeof xmlData.diagPath, "%.1023s", path ? path : "");
  xmlData.dbgBackoff = dbgBackoff;
  // Must be set before the thread is created, since its loop tests run first and would end at
  // once.
  xmlData.run = 1;
  if (svcCreateLock("fieldprobe_xmlTransaction", &xmlData.transaction) != 0) return -1;
  if (svcCreateEvent("fieldprobe_xmlTxRxEvent", &xmlData.txRxEvent) != 0) return -1;
  if (svcCreateEvent("fieldprobe_xmlTxRxExit", &xmlData.txRxExit) != 0) {
    svcCloseEvent(&xmlData.txRxEvent);
    return -1;
  }
  // The static makes the global libcurl setup happen once per process, before the worker uses it.
  // The outcome is remembered, so after a failure later calls return -1 too.
  static bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!curlReady) return -1;
  if (pthread_create(&xmlData.thread, nullptr, xmlTxRxThread, nullptr) != 0) {
    svcCloseEvent(&xmlData.txRxEvent);
    svcCloseEvent(&xmlData.txRxExit);
    return -1;
  }
  return 0;
}

// Requests an exchange and returns without waiting for it. From then on xmlExchangeInProgress
// reports 1 until the worker finds no request left.
void xmlSignalToRun(void) {
  // The same as svcSignalEvent, with the busy mark set under the event's lock.
  pthread_mutex_lock(&xmlData.txRxEvent.mutex);
  xmlData.busy = 1;
  xmlData.txRxEvent.count++;
  pthread_cond_signal(&xmlData.txRxEvent.cond);
  pthread_mutex_unlock(&xmlData.txRxEvent.mutex);
}

int xmlExchangeInProgress(void) { return xmlData.busy.load() ? 1 : 0; }

// Hands out a finished exchange once: the count is cleared, so a second call returns 0 until
// another exchange ends. With a return of 0, result and interval are left untouched.
int xmlTransactionComplete(int32_t* result, uint32_t* interval) {
  svcLock(&xmlData.transaction);
  const uint32_t done = xmlData.transactionDone;
  if (done) {
    *result = xmlData.transactionResult;
    *interval = xmlData.serverInterval;
  }
  xmlData.transactionDone = 0;
  svcUnlock(&xmlData.transaction);
  return done ? 1 : 0;
}

// Needs a successful xmlCreate, because it joins the thread. The thread must end first, since it
// uses the events and the lock closed afterwards, and its counters are final only then.
void xmlDestroy(void) {
  xmlStopThread();
  svcCloseEvent(&xmlData.txRxEvent);
  svcCloseEvent(&xmlData.txRxExit);
  svcCloseLock(&xmlData.transaction);
  logMsg(APP_FLAG_PRINT, "\nNET:  Accumulated Statistics tx/tx to - %s%s\n", xmlData.diagHost, xmlData.diagPath);
  logMsg(APP_FLAG_PRINT, "NET:  noHost       - %d\n", static_cast<int>(xmlData.net.noHost));
  logMsg(APP_FLAG_PRINT, "NET:  noSocket     - %d\n", static_cast<int>(xmlData.net.noSocket));
  logMsg(APP_FLAG_PRINT, "NET:  txSuccess    - %d\n", static_cast<int>(xmlData.net.txSuccess));
  logMsg(APP_FLAG_PRINT, "NET:  txTimeout    - %d\n", static_cast<int>(xmlData.net.txTimeout));
  logMsg(APP_FLAG_PRINT, "NET:  txUnderrun   - %d\n", static_cast<int>(xmlData.net.txUnderrun));
  logMsg(APP_FLAG_PRINT, "NET:  txCurlError  - %d\n", static_cast<int>(xmlData.net.txCurlError));
  logMsg(APP_FLAG_PRINT, "NET:  rxSuccess    - %d\n", static_cast<int>(xmlData.net.rxSuccess));
  logMsg(APP_FLAG_PRINT, "NET:  rxTimeout    - %d\n", static_cast<int>(xmlData.net.rxTimeout));
  logMsg(APP_FLAG_PRINT, "NET:  rxCurlError  - %d\n", static_cast<int>(xmlData.net.rxCurlError));
  logMsg(APP_FLAG_PRINT, "\n");
}
