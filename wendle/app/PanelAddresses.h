#pragma once
// The panel's five address fields as Apply writes them back: each text read as dotted decimal and
// written in plain form, so that what is sent is what the panel shows.
#include <string>

#include "wendle/app/PanelView.h"
#include "wendle/families/DevInfo.h"

namespace wendle::app {

// Reads the address fields into `record`. "192.168.001.010" becomes "192.168.1.10". A DNS field the
// user cannot use (DNS is automatic, or the field is disabled) that does not convert keeps the device's
// value from `reported`, or "0.0.0.0" where that does not convert either; an empty DNS field of a device
// that reported no server keeps the device's value. Any other field that does not convert (an empty
// octet, an emptied field, text) is refused: the result is the name of its label component, and
// `record` may be partly written. Empty when every field was taken.
std::string ReadPanelAddresses(const IPanelView& view, const TDevInfo& reported, TDevInfo& record);

// The field's name as its label shows it, without the trailing colon and blanks.
std::string FieldCaption(const IPanelView& view, const std::string& label);

// True when the text converts to 0.0.0.0 or is empty.
bool IsZeroOrEmptyAddress(const std::string& text);

}  // namespace wendle::app
