/*
 * Translates between products and model identifiers through one compile-time table, and defines
 * the two product groups that choose a picture. The table is indexed directly by enum value, so
 * rawValue() is an array read, while fromRawValue() goes the other way through a hash map filled
 * from the same rows. allCases() hands out a second array copied from the product column. A
 * static_assert ties the row order to the enumeration, which rawValue() and allCases() rely on.
 * deviceImageKind() chains the parts: identifier to product, then membership in the groups.
 */
#include "framework/catalogue/Product.h"

#include <array>
#include <string>
#include <unordered_map>

namespace ampora {

namespace {

// One table row. The text is a view of a string literal, so it stays valid for the whole process
// and can be handed out or used as a map key without copying.
struct Entry {
    Product product;
    std::string_view rawValue;
};

// Row n must describe Product(n): phones fill 0 to 43, media players 44 to 50, tablets 51 to 124
// and watches 125 to 154. The order follows the enumeration, not the identifiers, so iPad2,5
// stands after iPad3,3 and Watch2,6 before Watch2,3; sorting the rows by text would break the
// build. A new product needs an enumerator, a row at the same position, and a larger size both
// here and in declarationOrder. Identifiers must be unique for a product to survive the round trip
// through its text.
constexpr std::array<Entry, 155> catalogue { {
    { Product::iPhone, "iPhone1,1" },
    { Product::iPhone3G, "iPhone1,2" },
    { Product::iPhone3GS, "iPhone2,1" },
    { Product::iPhone4, "iPhone3,1" },
    { Product::iPhone4_GSM_RevA, "iPhone3,2" },
    { Product::iPhone4_CDMA, "iPhone3,3" },
    { Product::iPhone4S, "iPhone4,1" },
    { Product::iPhone5_GSM, "iPhone5,1" },
    { Product::iPhone5_GSM_CDMA, "iPhone5,2" },
    { Product::iPhone5C_GSM, "iPhone5,3" },
    { Product::iPhone5C_Global, "iPhone5,4" },
    { Product::iPhone5S_GSM, "iPhone6,1" },
    { Product::iPhone5S_Global, "iPhone6,2" },
    { Product::iPhone6Plus, "iPhone7,1" },
    { Product::iPhone6, "iPhone7,2" },
    { Product::iPhone6s, "iPhone8,1" },
    { Product::iPhone6sPlus, "iPhone8,2" },
    { Product::iPhoneSE_GSM, "iPhone8,4" },
    { Product::iPhone7, "iPhone9,1" },
    { Product::iPhone7Plus, "iPhone9,2" },
    { Product::iPhone7_2, "iPhone9,3" },
    { Product::iPhone7Plus_2, "iPhone9,4" },
    { Product::iPhone8, "iPhone10,1" },
    { Product::iPhone8Plus, "iPhone10,2" },
    { Product::iPhoneX_Global, "iPhone10,3" },
    { Product::iPhone8_2, "iPhone10,4" },
    { Product::iPhone8Plus_2, "iPhone10,5" },
    { Product::iPhoneX_GSM, "iPhone10,6" },
    { Product::iPhoneXS, "iPhone11,2" },
    { Product::iPhoneXSMax, "iPhone11,4" },
    { Product::iPhoneXSMax_Global, "iPhone11,6" },
    { Product::iPhoneXR, "iPhone11,8" },
    { Product::iPhone11, "iPhone12,1" },
    { Product::iPhone11Pro, "iPhone12,3" },
    { Product::iPhone11ProMax, "iPhone12,5" },
    { Product::iPhoneSE2020, "iPhone12,8" },
    { Product::iPhone12Mini, "iPhone13,1" },
    { Product::iPhone12, "iPhone13,2" },
    { Product::iPhone12Pro, "iPhone13,3" },
    { Product::iPhone12ProMax, "iPhone13,4" },
    { Product::iPhone13Pro, "iPhone14,2" },
    { Product::iPhone13ProMax, "iPhone14,3" },
    { Product::iPhone13Mini, "iPhone14,4" },
    { Product::iPhone13, "iPhone14,5" },
    { Product::iPod_1st_gen, "iPod1,1" },
    { Product::iPod_2nd_gen, "iPod2,1" },
    { Product::iPod_3rd_gen, "iPod3,1" },
    { Product::iPod_4th_gen, "iPod4,1" },
    { Product::iPod_5th_gen, "iPod5,1" },
    { Product::iPod_6th_gen, "iPod7,1" },
    { Product::iPod_7th_gen, "iPod9,1" },
    { Product::iPad, "iPad1,1" },
    { Product::iPad_3G, "iPad1,2" },
    { Product::iPad_2nd_gen, "iPad2,1" },
    { Product::iPad_2nd_gen_GSM, "iPad2,2" },
    { Product::iPad_2nd_gen_CDMA, "iPad2,3" },
    { Product::iPad_2nd_Gen_New_Revision, "iPad2,4" },
    { Product::iPad_3rd_Gen, "iPad3,1" },
    { Product::iPad_3rd_Gen_CDMA, "iPad3,2" },
    { Product::iPad_3rd_Gen_GSM, "iPad3,3" },
    { Product::iPad_mini, "iPad2,5" },
    { Product::iPad_mini_GSM_LTE, "iPad2,6" },
    { Product::iPad_mini_CDMA_LTE, "iPad2,7" },
    { Product::iPad_4th_Gen, "iPad3,4" },
    { Product::iPad_GSM_LTE_4th_Gen, "iPad3,5" },
    { Product::iPad_CDMA_LTE_4th_Gen, "iPad3,6" },
    { Product::iPad_Air_WiFi, "iPad4,1" },
    { Product::iPad_Air_GSM_CDMA, "iPad4,2" },
    { Product::iPad_Air_1st_Gen_China, "iPad4,3" },
    { Product::iPad_mini_Retina_WiFi, "iPad4,4" },
    { Product::iPad_mini_Retina_GSM_CDMA, "iPad4,5" },
    { Product::iPad_mini_Retina_China, "iPad4,6" },
    { Product::iPad_mini_3_WiFi, "iPad4,7" },
    { Product::iPad_mini_3_GSM_CDMA, "iPad4,8" },
    { Product::iPad_Mini_3_China, "iPad4,9" },
    { Product::iPad_mini_4_WiFi, "iPad5,1" },
    { Product::iPad_mini_4th_Gen_WiFi_Cellular, "iPad5,2" },
    { Product::iPad_Air_2_WiFi, "iPad5,3" },
    { Product::iPad_Air_2_Cellular, "iPad5,4" },
    { Product::iPad_Pro_9_7_inch_WiFi, "iPad6,3" },
    { Product::iPad_Pro_9_7_inch_WiFi_LTE, "iPad6,4" },
    { Product::iPad_Pro_12_9_inch_WiFi, "iPad6,7" },
    { Product::iPad_Pro_12_9_inch_WiFi_LTE, "iPad6,8" },
    { Product::iPad_2017, "iPad6,11" },
    { Product::iPad_2017_2, "iPad6,12" },
    { Product::iPad_Pro_2nd_Gen_WiFi, "iPad7,1" },
    { Product::iPad_Pro_2nd_Gen_WiFi_Cellular, "iPad7,2" },
    { Product::iPad_Pro_10_5_inch, "iPad7,3" },
    { Product::iPad_Pro_10_5_inch_2, "iPad7,4" },
    { Product::iPad_6th_Gen_WiFi, "iPad7,5" },
    { Product::iPad_6th_Gen_WiFi_Cellular, "iPad7,6" },
    { Product::iPad_7th_Gen_10_2_inch_WiFi, "iPad7,11" },
    { Product::iPad_7th_Gen_10_2_inch_WiFi_Cellular, "iPad7,12" },
    { Product::iPad_Pro_3rd_Gen_11_inch_WiFi, "iPad8,1" },
    { Product::iPad_Pro_3rd_Gen_11_inch_1TB_WiFi, "iPad8,2" },
    { Product::iPad_Pro_3rd_Gen_11_inch_WiFi_Cellular, "iPad8,3" },
    { Product::iPad_Pro_3rd_Gen_11_inch_1TB_WiFi_Cellular, "iPad8,4" },
    { Product::iPad_Pro_3rd_Gen_12_9_inch_WiFi, "iPad8,5" },
    { Product::iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi, "iPad8,6" },
    { Product::iPad_Pro_3rd_Gen_12_9_inch_WiFi_Cellular, "iPad8,7" },
    { Product::iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi_Cellular, "iPad8,8" },
    { Product::iPad_mini_5th_Gen_WiFi, "iPad11,1" },
    { Product::iPad_mini_5th_Gen, "iPad11,2" },
    { Product::iPad_Air_3rd_Gen_WiFi, "iPad11,3" },
    { Product::iPad_Air_3rd_Gen, "iPad11,4" },
    { Product::iPad_Pro_2nd_Gen_11_inch_WiFi, "iPad8,9" },
    { Product::iPad_Pro_2nd_Gen_11_inch_WiFi_Cellular, "iPad8,10" },
    { Product::iPad_Pro_4th_Gen_12_9_inch_WiFi, "iPad8,11" },
    { Product::iPad_Pro_4th_Gen_12_9_inch_WiFi_Cellular, "iPad8,12" },
    { Product::iPad_8th_Gen_WiFi, "iPad11,6" },
    { Product::iPad_8th_Gen_WiFi_Cellular, "iPad11,7" },
    { Product::iPad_Air_4th_Gen_WiFi, "iPad13,1" },
    { Product::iPad_Air_4th_Gen_WiFi_Cellular, "iPad13,2" },
    { Product::iPad_Air_9th_Gen_Wifi, "iPad12,1" },
    { Product::iPad_Air_9th_Gen_Wifi_Cellular, "iPad12,2" },
    { Product::iPad_Pro_11_inch_5th_Gen, "iPad13,4" },
    { Product::iPad_Pro_11_inch_5th_Gen_2, "iPad13,5" },
    { Product::iPad_Pro_11_inch_5th_Gen_3, "iPad13,6" },
    { Product::iPad_Pro_11_inch_5th_Gen_4, "iPad13,7" },
    { Product::iPad_Pro_12_9_inch_5th_Gen, "iPad13,8" },
    { Product::iPad_Pro_12_9_inch_5th_Gen_2, "iPad13,9" },
    { Product::iPad_Pro_12_9_inch_5th_Gen_3, "iPad13,10" },
    { Product::iPad_Pro_12_9_inch_5th_Gen_4, "iPad13,11" },
    { Product::iPad_Mini_6th_Gen_Wifi, "iPad14,1" },
    { Product::iPad_Mini_6th_Gen_Wifi_Cellular, "iPad14,2" },
    { Product::appleWatch38mm, "Watch1,1" },
    { Product::appleWatch42mm, "Watch1,2" },
    { Product::appleWatchSeries_1_38mm, "Watch2,6" },
    { Product::appleWatchSeries_1_42mm, "Watch2,7" },
    { Product::appleWatchSeries_2_38mm, "Watch2,3" },
    { Product::appleWatchSeries_2_42mm, "Watch2,4" },
    { Product::appleWatchSeries_3_38mm_GPS_Cellular, "Watch3,1" },
    { Product::appleWatchSeries_3_42mm_GPS_Cellular, "Watch3,2" },
    { Product::appleWatchSeries_3_38mm_GPS, "Watch3,3" },
    { Product::appleWatchSeries_3_42mm_GPS, "Watch3,4" },
    { Product::appleWatchSeries_4_40mm_GPS, "Watch4,1" },
    { Product::appleWatchSeries_4_44mm_GPS, "Watch4,2" },
    { Product::appleWatchSeries_4_40mm_GPS_Cellular, "Watch4,3" },
    { Product::appleWatchSeries_4_44mm_GPS_Cellular, "Watch4,4" },
    { Product::appleWatchSeries_5_40mm_GPS, "Watch5,1" },
    { Product::appleWatchSeries_5_44mm_GPS, "Watch5,2" },
    { Product::appleWatchSeries_5_40mm_GPS_Cellular, "Watch5,3" },
    { Product::appleWatchSeries_5_44mm_GPS_Cellular, "Watch5,4" },
    { Product::appleWatchSE_40mm_GPS, "Watch5,9" },
    { Product::appleWatchSE_44mm_GPS, "Watch5,10" },
    { Product::appleWatchSE_40mm_GPS_Cellular, "Watch5,11" },
    { Product::appleWatchSE_44mm_GPS_Cellular, "Watch5,12" },
    { Product::appleWatchSeries_6_40mm_GPS, "Watch6,1" },
    { Product::appleWatchSeries_6_44mm_GPS, "Watch6,2" },
    { Product::appleWatchSeries_6_40mm_GPS_Cellular, "Watch6,3" },
    { Product::appleWatchSeries_6_44mm_GPS_Cellular, "Watch6,4" },
    { Product::appleWatchSeries_7_41mm_GPS, "Watch6,6" },
    { Product::appleWatchSeries_7_45mm_GPS, "Watch6,7" },
    { Product::appleWatchSeries_7_41mm_GPS_Cellular, "Watch6,8" },
    { Product::appleWatchSeries_7_45mm_GPS_Cellular, "Watch6,9" },
} };

// allCases() needs a contiguous run of bare products, but the rows interleave them with text, so
// the product column is copied out at compile time. The two sizes must agree: a shorter array here
// would not compile, and a longer one would end in extra copies of Product(0).
constexpr std::array<Product, 155> declarationOrder = [] {
    std::array<Product, 155> products {};
    for (std::size_t index = 0; index < catalogue.size(); ++index)
        products[index] = catalogue[index].product;
    return products;
}();

// Compares each row with the enumerator of its index, so a swapped or misplaced row stops the
// build. A missing row is caught too, because the array fills up with zeroed entries: with 154
// rows written, row 154 would hold Product(0), which is iPhone, instead of Product(154). The loop
// covers the table's rows, so an enumerator appended at the end is checked once the size is raised
// for it.
static_assert([] {
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        if (catalogue[index].product != Product(index))
            return false;
    }
    return true;
}(), "the catalogue lists the products in declaration order");

} // namespace

// Reads the row at the enum value: Product::iPhone11 is 32, and row 32 gives iPhone12,1. The index
// is not checked, so the argument must be a declared enumerator and not a number above 154 cast to
// Product.
std::string_view rawValue(Product product)
{
    return catalogue[std::size_t(product)].rawValue;
}

// Reverse of rawValue(). The text is hashed and compared by content, so the caller's buffer has to
// live only for the call. An unlisted identifier such as iPhone15,2 gives nullopt, which
// deviceImageKind() turns into unknown.
template<>
std::optional<Product> fromRawValue<Product>(std::string_view rawValue)
{
    // Built on the first call and kept for the process. The language runs the initialiser once
    // even if several threads arrive together, and afterwards the map is only read.
    static const auto byRawValue = [] {
        std::unordered_map<std::string_view, Product> map;
        // emplace leaves an existing key alone, so of two rows with equal text the earlier one
        // would win.
        for (const Entry& entry : catalogue)
            map.emplace(entry.rawValue, entry.product);
        return map;
    }();
    auto found = byRawValue.find(rawValue);
    if (found == byRawValue.end())
        return std::nullopt;
    return found->second;
}

// The span points at static storage, so a caller may keep it for as long as the process runs.
template<>
std::span<const Product> allCases<Product>()
{
    return declarationOrder;
}

// Membership here decides the picture: deviceImageKind() gives a listed phone iPhoneFaceID and a
// listed tablet iPadFaceID. A phone that is not listed gets iPhoneGeneric, and a tablet that is
// not listed is looked for in iPadMiniProducts() next. Nothing is derived from a product's name or
// position, so a new one has to be entered by hand.
const std::set<Product>& faceIDProducts()
{
    // Built on the first call and kept until the process exits, so the returned reference can be
    // held. The set sorts by enum value, so the order of these lines has no effect.
    static const std::set<Product> products {
        Product::iPhoneX_GSM,
        Product::iPhoneXS,
        Product::iPhoneXSMax,
        Product::iPhoneXSMax_Global,
        Product::iPhoneXR,
        Product::iPhone11,
        Product::iPhone11Pro,
        Product::iPhone11ProMax,
        Product::iPhoneSE2020,
        Product::iPhone12Mini,
        Product::iPhone12,
        Product::iPhone12Pro,
        Product::iPhone12ProMax,
        Product::iPhone13Pro,
        Product::iPhone13ProMax,
        Product::iPhone13Mini,
        Product::iPhone13,
        Product::iPad_Pro_3rd_Gen_11_inch_WiFi,
        Product::iPad_Pro_3rd_Gen_11_inch_1TB_WiFi,
        Product::iPad_Pro_3rd_Gen_11_inch_WiFi_Cellular,
        Product::iPad_Pro_3rd_Gen_11_inch_1TB_WiFi_Cellular,
        Product::iPad_Pro_3rd_Gen_12_9_inch_WiFi,
        Product::iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi,
        Product::iPad_Pro_3rd_Gen_12_9_inch_WiFi_Cellular,
        Product::iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi_Cellular,
        Product::iPad_Pro_2nd_Gen_11_inch_WiFi,
        Product::iPad_Pro_2nd_Gen_11_inch_WiFi_Cellular,
        Product::iPad_Pro_4th_Gen_12_9_inch_WiFi,
        Product::iPad_Pro_4th_Gen_12_9_inch_WiFi_Cellular,
        Product::iPad_Pro_11_inch_5th_Gen,
        Product::iPad_Pro_11_inch_5th_Gen_2,
        Product::iPad_Pro_11_inch_5th_Gen_3,
        Product::iPad_Pro_11_inch_5th_Gen_4,
        Product::iPad_Pro_12_9_inch_5th_Gen,
        Product::iPad_Pro_12_9_inch_5th_Gen_2,
        Product::iPad_Pro_12_9_inch_5th_Gen_3,
        Product::iPad_Pro_12_9_inch_5th_Gen_4,
        Product::iPad_Mini_6th_Gen_Wifi,
        Product::iPad_Mini_6th_Gen_Wifi_Cellular,
    };
    return products;
}

// deviceImageKind() asks this set only about tablets that are not in faceIDProducts(). The two
// sixth-generation entries therefore don't affect its result: iPad14,1 gets iPadFaceID, while
// iPad11,1 is found only here and gets iPadMini. A tablet in neither set, such as iPad7,5, gets
// iPadAir.
const std::set<Product>& iPadMiniProducts()
{
    static const std::set<Product> products {
        Product::iPad_mini,
        Product::iPad_mini_GSM_LTE,
        Product::iPad_mini_CDMA_LTE,
        Product::iPad_mini_Retina_WiFi,
        Product::iPad_mini_Retina_GSM_CDMA,
        Product::iPad_mini_Retina_China,
        Product::iPad_mini_3_WiFi,
        Product::iPad_mini_3_GSM_CDMA,
        Product::iPad_Mini_3_China,
        Product::iPad_mini_4_WiFi,
        Product::iPad_mini_4th_Gen_WiFi_Cellular,
        Product::iPad_mini_5th_Gen_WiFi,
        Product::iPad_mini_5th_Gen,
        Product::iPad_Mini_6th_Gen_Wifi,
        Product::iPad_Mini_6th_Gen_Wifi_Cellular,
    };
    return products;
}

} // namespace ampora
