// Compiled with -fexec-charset=GBK: every literal below is GBK bytes.
#include "sim/carousel/texts.h"

namespace sim::carousel {

const std::vector<Stock>& ShanghaiA()
{
    static const std::vector<Stock> rows = {
        {"600101", "申江银行", 10350}, {"600117", "浦江电力", 6820},  {"600129", "东海航运", 4370},
        {"600136", "华申钢铁", 3950},  {"600148", "沪光电子", 18620}, {"600152", "金陵化工", 8140},
        {"600163", "江南纺织", 5230},  {"600175", "黄浦置业", 7460},  {"600188", "申城交通", 9050},
        {"600193", "长风机械", 12780}, {"600205", "海湾石化", 6610},  {"600217", "天目药业", 23400},
    };
    return rows;
}

const std::vector<Stock>& ShenzhenA()
{
    static const std::vector<Stock> rows = {
        {"000102", "鹏城发展", 11200}, {"000115", "南海实业", 5480},  {"000127", "粤华电器", 14350},
        {"000139", "深港物流", 6730},  {"000146", "珠江啤酒", 9920},  {"000158", "华南建材", 4260},
        {"000161", "特区能源", 7880},  {"000174", "南山科技", 27150}, {"000186", "蛇口港务", 8310},
        {"000193", "岭南制药", 19640}, {"000205", "宝安电子", 12070}, {"000218", "罗湖商业", 5590},
    };
    return rows;
}

const std::vector<Stock>& ShanghaiB()
{
    static const std::vector<Stock> rows = {
        {"900911", "申江Ｂ股", 512}, {"900923", "浦电Ｂ股", 386}, {"900935", "东海Ｂ股", 247},
        {"900947", "沪光Ｂ股", 731},
    };
    return rows;
}

const std::vector<Stock>& ShenzhenB()
{
    static const std::vector<Stock> rows = {
        {"200012", "鹏城Ｂ股", 4680}, {"200025", "粤华Ｂ股", 6120}, {"200037", "深港Ｂ股", 3350},
        {"200049", "南山Ｂ股", 9870},
    };
    return rows;
}

const std::vector<Message>& Messages()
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

std::string LongNotice()
{
    return "本台图文信息服务每日八时至十八时播出，节假日暂停，敬请留意。";
}

std::string TradingNotice()
{
    return "交易提示：明日起沪光电子、金陵化工停牌一天，复牌时间另行公告。";
}

std::string ServiceNotice()
{
    return "系统维护通知：本周六二十二时至二十四时暂停播出。";
}

} // namespace sim::carousel
