#pragma once
// The panel's five address fields as Apply writes them back: each text read as dotted decimal and
// written in plain form, so that what is sent is what the panel shows.
#include <string>

#include "wendle/app/PanelView.h"
#include "wendle/families/DevInfo.h"

namespace wendle::app {

// Reads the address fields into `record`. "192.168.001.010" becomes "192.168.1.10". Only fields the user
// can edit are read from the panel: a hidden or disabled field, and a DNS field while DNS is automatic,
// takes the device's value from `reported` in the same plain form, or "0.0.0.0" where that is no address,
// so it never stops Apply. An empty DNS field of a device that reported no server keeps the device's
// value. Any other editable field that does not convert (an empty octet, an emptied field, text) is
// refused: the result is the name of its label component, and `record` may be partly written. Empty
// when every field was taken.
std::string ReadPanelAddresses(const IPanelView& view, const TDevInfo& reported, TDevInfo& record);

// True when the user can edit the address field: it is shown and enabled.
bool IsEditableAddress(const IPanelView& view, const std::string& edit);

// The field's name as its label shows it, without the trailing colon and blanks.
std::string FieldCaption(const IPanelView& view, const std::string& label);

// True when the text converts to 0.0.0.0 or is empty.
bool IsZeroOrEmptyAddress(const std::string& text);

}  // namespace wendle::app
