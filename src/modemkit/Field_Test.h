// Field testing (the table of radio readings handed to the host once a second) and the monitor
// of an over-the-air activation.
#pragma once

#include <cstdint>

#include "modemkit/Diag_Loader.h"
#include "modemkit/Modemkit.h"

extern const char* const pFieldEntries[89];

Modemkit_Status EnableFieldTesting(bool on);
int InitFieldTestEntries();
void FillInFieldTestData(Modemkit_Field_Test_Data* data);

Modemkit_Status ActivateDevice(const char* dial_string);
Modemkit_Status ActivateDeviceOMADM();

// Number of activation monitors still running (tests wait for 0).
int Activation_Monitors_Running();
// Seconds of one activation monitor pass.
inline constexpr uint32_t kActivationPassSeconds = 4;
