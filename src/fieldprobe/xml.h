#pragma once
// The diagnostics report exchange: the report thread builds the XML report from the radio values,
// posts it over HTTP and reads the polling interval from the server's XML answer.

#include <pthread.h>
#include <stdint.h>

#include <atomic>

#include "fieldprobe/cfg.h"
#include "fieldprobe/svc.h"

#define XML_BUFFER_SIZE 32768
#define XML_NEIGHBOUR_TEXT_SIZE 8192
#define XML_HTTP_TIMEOUT_SECONDS 60L

// Results of one exchange.
#define OSTW_SUCCESS 0
#define OSTW_ERROR (-1)
#define OSTW_XML_SETUP_ERROR (-100)

struct xmlNetStats {
  uint32_t noHost, noSocket, txSuccess, txTimeout, txUnderrun, txCurlError, rxSuccess, rxTimeout, rxCurlError;
};

struct xmlRecord {
  std::atomic<uint32_t> run;  // the report thread goes on while set
  std::atomic<uint32_t> busy;  // a wake signal is pending or its exchange runs
  char diagHost[CFG_TEXT_SIZE];
  char diagPath[CFG_TEXT_SIZE];
  uint8_t dbgBackoff;
  svcEvent txRxEvent;    // "fieldprobe_xmlTxRxEvent"
  svcEvent txRxExit;     // "fieldprobe_xmlTxRxExit"
  pthread_mutex_t transaction;  // "fieldprobe_xmlTransaction"
  xmlNetStats net;
  uint32_t systemUptime;
  uint8_t addresses[SVC_ADDRESS_LIST_SIZE];
  int32_t transactionResult;
  uint32_t transactionDone;
  uint32_t serverInterval;  // milliseconds
  uint32_t elementState;
  uint32_t killTransaction;
  pthread_t thread;
  char request[XML_BUFFER_SIZE];
  uint32_t requestLength;
  char answer[XML_BUFFER_SIZE];
  uint32_t answerLength;
  char dateTime[256];
};

extern xmlRecord xmlData;

int xmlCreate(cfgParams* cfg, const char* host, const char* path, uint8_t dbgBackoff);
void xmlSignalToRun(void);
int xmlTransactionComplete(int32_t* result, uint32_t* interval);
void xmlDestroy(void);
// 1 from a wake signal until the exchanges it asked for have ended.
int xmlExchangeInProgress(void);

// Internal steps, reachable for tests.
int xmlTxRx(void);
void xmlReset(void);
void xmlExtractRadioDataSmall(void);
int xmlAppendString(const char* text);
int xmlExtractServerData(void);
size_t xmlUrlReader(void* data, size_t size, size_t count, void* target);
