// TarvelCMAppDelegate: the load-skin pixel shift (the fixed edition answers are in the header).

#include "application/TarvelCMAppDelegate.h"

namespace application {

// This question also writes: each call sets the shift to 19 by 0, replacing any earlier offsets,
// and so answers true.
bool TarvelCMAppDelegate::Is_Skin_Choice_Needing_Shift_Of_Every_Item() {
  Set_Load_Skin_Using_Pixl_Shift_Required(19.0, 0.0);
  return load_Skin_Using_Pixl_Shift_Required;
}

void TarvelCMAppDelegate::Set_Load_Skin_Using_Pixl_Shift_Required(double x_Offset, double y_Offset) {
  load_Skin_Using_Pixl_Shift_X_Offest = x_Offset;
  load_Skin_Using_Pixl_Shift_Y_Offest = y_Offset;
  // A shift in either direction is enough; only two exact zeros switch it off.
  load_Skin_Using_Pixl_Shift_Required = !(x_Offset == 0.0 && y_Offset == 0.0);
}

// Either pointer may be null. The offsets are written even when no shift is required.
bool TarvelCMAppDelegate::Get_Load_Skin_Using_Pixl_Shift_Required(double* x_Offset, double* y_Offset) {
  if (x_Offset) *x_Offset = load_Skin_Using_Pixl_Shift_X_Offest;
  if (y_Offset) *y_Offset = load_Skin_Using_Pixl_Shift_Y_Offest;
  return load_Skin_Using_Pixl_Shift_Required;
}

}  // namespace application
