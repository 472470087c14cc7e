// The split-signing wait: the signer hands the data to the application and waits until the
// application's signature arrives from another thread, the time limit passes or a teardown cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "authcore/EapInterface.h"
#include "authcore/SplitSupplicant.h"

namespace {

// Drives SplitSupplicantObtainSignature to each result the tests care about: a signature that
// arrives in time, a passed time limit, a cancel before or during the wait, and a signature whose
// size does not fit what was announced or the caller's buffer. The fixture installs a counting
// callback and stages 36 bytes to be signed, so gRequests shows whether the application was asked.
// Where a second thread plays the application, it spins on that counter first, so its answer
// cannot come before the request. Callback, buffers and wait limit are shared state, so TearDown
// puts them back for the next test.
std::atomic<int> gRequests{0};
void CountRequest(unsigned char *, uint32_t) { gRequests.fetch_add(1); }

struct SplitSigning : testing::Test {
  void SetUp() override {
    clearCertVerifyBuffer();
    gRequests = 0;
    beceemEncryptionRequest = &CountRequest;
    const unsigned char data[36] = {7};
    ASSERT_TRUE(SplitSupplicantKeepInBuffer(data, sizeof data));
    SplitSupplicantSetWaitLimitMs(5000);
  }
  void TearDown() override {
    beceemEncryptionRequest = nullptr;
    clearCertVerifyBuffer();
    deallocateSplitSupplicantInBuffer();
    SplitSupplicantSetWaitLimitMs(30000);
  }
};

TEST_F(SplitSigning, SignatureDeliveredLaterFromAnotherThreadIsTaken) {
  std::thread application([] {
    while (gRequests.load() == 0) std::this_thread::yield();
    // The pause makes it likely that the main thread is already blocked when the signature lands,
    // so the wake-up is exercised and not just a signature found at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<unsigned char> signature(128, 0xAB);
    setCertVerifyBuffer(signature.data(), static_cast<uint32_t>(signature.size()));
  });
  unsigned char out[256];
  uint32_t length = sizeof out;
  EXPECT_TRUE(SplitSupplicantObtainSignature(out, &length));
  application.join();
  EXPECT_EQ(gRequests.load(), 1);
  ASSERT_EQ(length, 128u);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[127], 0xAB);
}

TEST_F(SplitSigning, NoSignatureWithinTheLimitFails) {
  SplitSupplicantSetWaitLimitMs(30);
  unsigned char out[256];
  uint32_t length = sizeof out;
  EXPECT_FALSE(SplitSupplicantObtainSignature(out, &length));
  EXPECT_EQ(gRequests.load(), 1);
}

TEST_F(SplitSigning, NoCallbackStillWaitsAndSaysSo) {
  beceemEncryptionRequest = nullptr;
  SplitSupplicantSetWaitLimitMs(10);
  testing::internal::CaptureStderr();
  unsigned char out[16];
  uint32_t length = sizeof out;
  EXPECT_FALSE(SplitSupplicantObtainSignature(out, &length));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nbeceemEncryptionRequest is NULL\n\n");
}

TEST_F(SplitSigning, TeardownEndsTheWait) {
  std::thread application([] {
    while (gRequests.load() == 0) std::this_thread::yield();
    SplitSupplicantCancelWait();
  });
  unsigned char out[256];
  uint32_t length = sizeof out;
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SplitSupplicantObtainSignature(out, &length));
  application.join();
  // Four seconds lies below the 5000 ms limit from SetUp, so a cancel that was ignored and ran
  // into the time limit would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

TEST_F(SplitSigning, TeardownEarlierInTheSameCallEndsTheWaitBeforeItBegins) {
  // The scope opens before the cancel so that both belong to one call; the cancel has to be
  // remembered until the wait starts, not just wake a waiter that is already there.
  SplitSupplicantCallScope call;
  SplitSupplicantCancelWait();  // the teardown came while the handshake was still being built
  unsigned char out[256];
  uint32_t length = sizeof out;
  EXPECT_FALSE(SplitSupplicantObtainSignature(out, &length));
  EXPECT_EQ(gRequests.load(), 0);  // nothing was asked of the application
}

TEST_F(SplitSigning, AnnouncedLengthLongerThanDeliveredIsZeroFilledNotOverread) {
  const unsigned char signature[4] = {1, 2, 3, 4};
  setCertVerifyBuffer(signature, 4);
  // Set after the buffer, so that 8 replaces the delivered length of 4. The caller then gets four
  // signature bytes and four zeros, and out[8] keeps its 0xEE fill.
  setCertVerifyBufferLength(8);
  unsigned char out[16];
  memset(out, 0xEE, sizeof out);
  uint32_t length = sizeof out;
  ASSERT_TRUE(SplitSupplicantObtainSignature(out, &length));
  EXPECT_EQ(length, 8u);
  const unsigned char expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(out, expected, 8), 0);
  EXPECT_EQ(out[8], 0xEE);
}

TEST_F(SplitSigning, SignatureLargerThanTheCallersBufferFails) {
  std::vector<unsigned char> signature(64, 1);
  setCertVerifyBuffer(signature.data(), 64);
  unsigned char out[32];
  uint32_t length = sizeof out;
  EXPECT_FALSE(SplitSupplicantObtainSignature(out, &length));
}

}  // namespace
