// The setup program's own texts (GBK in the binary).
#ifndef TAVCON_TEXTS_H
#define TAVCON_TEXTS_H

namespace tavcon {

constexpr const char kLibraryFile[] = "Tavcon6.dll";
constexpr const char kLibraryMissing[] = "动态链接库Tavcon6.dll没有安装";
constexpr const char kExportMissing[] = "动态链接库VxlRcv.dll错误！";
constexpr const char kErrorCaption[] = "错误";

constexpr const char kSettingCaption[] = "参数设置错误";
constexpr const char kChannelRange[] = "频道号超出范围！";
constexpr const char kMagazineRange[] = "杂志号超出范围！";
constexpr const char kRegionRange[] = "地区号超出范围！";
constexpr const char kSaveFailed[] = "配置文件vxlrcv6.ini无法写入！";

constexpr const char kSearchRangeCaption[] = "设置错误";
constexpr const char kSearchRange[] = "开始或终止频道错误";
constexpr const char kSearchStatus[] = "搜索%3d 频道";
constexpr const char kSearchDone[] = "搜索完成";

// Region list entries: the region number, then its name.
constexpr const char* const kRegions[] = {
    "0  通用", "1  有线台", "2  安徽", "3  北京", "4  甘肃", "5  广东",
    "6  河北", "7  黑龙江", "8  河南", "9  江西", "10 吉林市", "11 辽宁",
    "12 山东", "13 上海", "14 四川", "15 石家庄", "16 天津",
};
constexpr int kRegionCount = sizeof(kRegions) / sizeof(kRegions[0]);
static_assert(kRegionCount == 17, "17 regions");

} // namespace tavcon

#endif
