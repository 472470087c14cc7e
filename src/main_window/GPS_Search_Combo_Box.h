#pragma once
// GPS_Search_Combo_Box: the location-services combo box laid over the main window's skin. Its items
// and what the user chooses or types belong to the GPS applications data source the main window's
// device source reaches: the items are read from it each time the list opens, a chosen item hands
// its index over (the data source then puts that entry's search term into the box), and text the
// user types becomes the search term. Main thread only.

#include <QComboBox>
#include <functional>

namespace main_window {

class Backpanel_Window_Device_Source;

class GPS_Search_Combo_Box : public QComboBox {
 public:
  // `source` answers the device source of the moment (nullptr: none, the box stays empty).
  GPS_Search_Combo_Box(std::function<Backpanel_Window_Device_Source*()> source, QWidget* parent = nullptr);

  // `comboBoxWillPopUp:`: the items afresh from the data source, then the list.
  void showPopup() override;
  // The items of the data source (the typed text is kept).
  void Reload_Items();

 private:
  std::function<Backpanel_Window_Device_Source*()> source_;
};

}  // namespace main_window
