// Compiled with -fexec-charset=GBK: every literal below is GBK bytes.
#include "sim/carousel/texts.h"

namespace sim::carousel {

const std::vector<Stock>& ClassicShanghaiA()
{
    static const std::vector<Stock> rows = {
        {"600101", "申江银行", 10350}, {"600117", "浦江电力", 6820},  {"600129", "东海航运", 4370},
        {"600136", "华申钢铁", 3950},  {"600148", "沪光电子", 18620}, {"600152", "金陵化工", 8140},
        {"600163", "江南纺织", 5230},  {"600175", "黄浦置业", 7460},  {"600188", "申城交通", 9050},
        {"600193", "长风机械", 12780}, {"600205", "海湾石化", 6610},  {"600217", "翠汀药业", 23400},
    };
    return rows;
}

const std::vector<Stock>& ClassicShenzhenA()
{
    static const std::vector<Stock> rows = {
        {"000102", "鹏城发展", 11200}, {"000115", "南海实业", 5480},  {"000127", "粤华电器", 14350},
        {"000139", "深港物流", 6730},  {"000146", "珠江啤酒", 9920},  {"000158", "华南建材", 4260},
        {"000161", "特区能源", 7880},  {"000174", "南山科技", 27150}, {"000186", "蛇口港务", 8310},
        {"000193", "岭南制药", 19640}, {"000205", "宝安电子", 12070}, {"000218", "罗湖商业", 5590},
    };
    return rows;
}

const std::vector<Stock>& ClassicShanghaiB()
{
    static const std::vector<Stock> rows = {
        {"900911", "申江Ｂ股", 512}, {"900923", "浦电Ｂ股", 386}, {"900935", "东海Ｂ股", 247},
        {"900947", "沪光Ｂ股", 731},
    };
    return rows;
}

const std::vector<Stock>& ClassicShenzhenB()
{
    static const std::vector<Stock> rows = {
        {"200012", "鹏城Ｂ股", 4680}, {"200025", "粤华Ｂ股", 6120}, {"200037", "深港Ｂ股", 3350},
        {"200049", "南山Ｂ股", 9870},
    };
    return rows;
}

const std::vector<Message>& ClassicMessages()
{
    static const std::vector<Message> messages = {
        {0, "上证所：今日全天交易正常进行"},
        {0, "深交所：新股申购九时三十分开始"},
        {1, "央行公布本周公开市场操作结果"},
        {1, "前三季度工业增加值稳步增长"},
        {2, "申江银行：董事会决议公告"},
        {2, "东海航运：召开股东大会通知"},
        {3, "沪指窄幅震荡，量能温和放大"},
        {3, "深成指午后翻红，科技股活跃"},
        {4, "美元中间价 7.0835 人民币"},
        {4, "港币中间价 0.9072 人民币"},
        {5, "沪铜主力合约小幅收涨"},
        {5, "大豆期货窄幅整理"},
        {6, "今日天气：晴转多云"},
        {7, "本系统数据仅供参考"},
        {7, "请接收卡用户及时更新软件"},
    };
    return messages;
}

std::string ClassicLongNotice()
{
    return "本台图文信息服务每日八时至十八时播出，节假日暂停，敬请留意。";
}

std::string ClassicTradingNotice()
{
    return "交易提示：明日起沪光电子、金陵化工停牌一天，复牌时间另行公告。";
}

std::string ClassicServiceNotice()
{
    return "系统维护通知：本周六二十二时至二十四时暂停播出。";
}

} // namespace sim::carousel

namespace sim::carousel {

const std::vector<std::string>& PlaceFirst()
{
    static const std::vector<std::string> chars = {"澜", "翠", "鹭", "岚", "砚", "桐", "楠", "槿", "漪", "芷",
                                                   "蘅", "檀", "霁", "琮", "瑭", "珈", "钤", "湄", "沅", "淇"};
    return chars;
}

const std::vector<std::string>& PlaceSecond()
{
    static const std::vector<std::string> chars = {"汀", "屿", "泮", "皋", "岙", "埭",
                                                   "渚", "坳", "塬", "峁", "隈", "埕"};
    return chars;
}

const std::vector<std::string>& Trades()
{
    static const std::vector<std::string> words = {
        "药业", "电子", "纺织", "化工", "机械", "钢铁", "电力", "置业", "航运", "建材",
        "食品", "科技", "实业", "商贸", "能源", "汽车", "造纸", "水泥", "电器", "通信",
        "百货", "旅游", "港务", "农业", "酿酒", "制药", "轻工", "矿业", "交通", "信息"};
    return words;
}

std::string BShareMark() { return "Ｂ股"; }

const std::vector<Message>& MarketMessages(Phase phase)
{
    // Items 0 and 3 for each phase, two messages each.
    static const char* const kExchange[6][2] = {
        {"上证所：今日九时十五分集合竞价", "深交所：今日交易正常进行"},
        {"集合竞价进行中，九时二十五分成交", "深交所：九时三十分连续竞价"},
        {"上证所：今日全天交易正常进行", "深交所：新股申购九时三十分开始"},
        {"午间休市，十三时恢复交易", "深交所：下午十三时开市"},
        {"上证所：今日全天交易正常进行", "深交所：十五时收市"},
        {"今日交易结束，明日九时十五分开盘", "深交所：今日交易已结束"},
    };
    static const char* const kComment[6][2] = {
        {"早盘前瞻：关注开盘集合竞价", "停牌个股请见交易提示"},
        {"开盘价九时二十五分产生", "停牌个股请见交易提示"},
        {"沪指早盘窄幅震荡，量能温和", "深成指早盘小幅波动"},
        {"沪深两市上午收盘", "午间评述：个股涨跌互现"},
        {"沪指午后震荡，量能温和放大", "深成指午后波动，科技股活跃"},
        {"沪深两市今日收盘", "收评：两市成交温和"},
    };
    static const std::vector<std::vector<Message>> all = [] {
        std::vector<std::vector<Message>> lists;
        for (int p = 0; p < 6; ++p)
            lists.push_back({
                {0, kExchange[p][0]},
                {0, kExchange[p][1]},
                {1, "央行公布本周公开市场操作结果"},
                {1, "前三季度工业增加值稳步增长"},
                {2, "鹭汀药业：董事会决议公告"},
                {2, "岚屿航运：召开股东大会通知"},
                {3, kComment[p][0]},
                {3, kComment[p][1]},
                {4, "美元中间价 8.2790 人民币"},
                {4, "港币中间价 1.0687 人民币"},
                {5, "沪铜主力合约小幅收涨"},
                {5, "大豆期货窄幅整理"},
                {6, "今日天气：晴转多云"},
                {7, "本系统数据仅供参考"},
                {7, "请接收卡用户及时更新软件"},
            });
        return lists;
    }();
    return all[size_t(phase)];
}

std::string HaltNotice(const std::vector<std::string>& haltedNames)
{
    std::string text = "交易提示：今日";
    for (size_t i = 0; i < haltedNames.size(); ++i) {
        if (i)
            text += "、";
        text += haltedNames[i];
    }
    return text + "全天停牌。";
}

std::string MarketServiceNotice() { return "系统维护通知：本周六二十二时至二十四时暂停播出。"; }

std::string MarketLongNotice() { return "本台图文信息服务每日八时至十八时播出，节假日暂停，敬请留意。"; }

} // namespace sim::carousel
