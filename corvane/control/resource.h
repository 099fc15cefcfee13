// Resource ids of Corvane.ocx.
#pragma once

#define IDS_CORVANE 1
#define IDS_CORVANE_PPG 2
#define IDB_CORVANE 1
#define IDD_PROPPAGE_CORVANE 200
#define IDS_CORVANE_PPG_CAPTION 200
#define IDC_PROPPAGE_TEXT 201
