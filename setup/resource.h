// Resource identifiers of the setup program Tavcon.exe, grouped by kind.
// The three dialogs are named resources: "IDD_SETUPBOX", "IDD_SEARCH" and
// "IDD_REGISTERINFO" (their names are not defined here, so that the .rc file
// keeps them as names).
#ifndef TAVCON_RESOURCE_H
#define TAVCON_RESOURCE_H

// Icons
#define IDI_TAVCON 103

// Controls of IDD_SETUPBOX
#define IDC_PORT_1E0 1001
#define IDC_PORT_2E0 1002
#define IDC_IRQ5 1003
#define IDC_IRQ7 1004
#define IDC_IRQ10 1005
#define IDC_IRQ11 1006
#define IDC_IRQ12 1007
#define IDC_IRQ15 1008
#define IDC_CHANNEL 1011
#define IDC_MAGAZINE 1012
#define IDC_REGION 1013
#define IDC_RESTORE 1016
#define IDC_CHANNEL_SPIN 1019
#define IDC_MAGAZINE_SPIN 1020
#define IDC_CONFIRM 1021
#define IDC_CANCEL 1022
#define IDC_VERSION 1027
#define IDC_TOTAL_PACKETS 1031
#define IDC_US_RATE 1033
#define IDC_HK_RATE 1034
#define IDC_FRAME_CODE 1035
#define IDC_INFO 1036
#define IDC_POLLING_TEST 1037
#define IDC_ERROR_RATE 1038
#define IDC_SEARCH 1039
#define IDC_SHANGHAI_COUNT 1042
#define IDC_SHENZHEN_COUNT 1043
#define IDC_BAD_PACKETS 1045

// Controls of IDD_SEARCH (its close button is IDCANCEL, 2)
#define IDC_SEARCH_PROGRESS 1028
#define IDC_SEARCH_STATUS 1030
#define IDC_FOUND_LIST 1046
#define IDC_START_CHANNEL 1047
#define IDC_START_SPIN 1048
#define IDC_END_CHANNEL 1049
#define IDC_END_SPIN 1050
#define IDC_SEARCH_START 1055
#define IDC_SEARCH_TAKE 1057

// Controls of IDD_REGISTERINFO (确定 is IDOK, 1; 取消 is IDCANCEL, 2)
#define IDC_GROUP_SHANGHAI 1059
#define IDC_GROUP_SHENZHEN 1060
#define IDC_GROUP_TEXTS 1061
#define IDC_GROUP_MINUTES 1062

// Dialog command identities shared with the system
#define IDC_OK_BUTTON 1
#define IDC_CLOSE_BUTTON 2

#endif
