#pragma once

#include "framework/catalogue/AllCases.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace ampora {

// The handheld products the mobile-device source can report, keyed by model identifier (the
// product type a device reports). Declared by family: phones, media players, tablets, watches.
// The raw value is the model identifier; lookups match it exactly, case included.
enum class Product : std::uint8_t {
    // Phones (44)
    iPhone,
    iPhone3G,
    iPhone3GS,
    iPhone4,
    iPhone4_GSM_RevA,
    iPhone4_CDMA,
    iPhone4S,
    iPhone5_GSM,
    iPhone5_GSM_CDMA,
    iPhone5C_GSM,
    iPhone5C_Global,
    iPhone5S_GSM,
    iPhone5S_Global,
    iPhone6Plus,
    iPhone6,
    iPhone6s,
    iPhone6sPlus,
    iPhoneSE_GSM,
    iPhone7,
    iPhone7Plus,
    iPhone7_2,
    iPhone7Plus_2,
    iPhone8,
    iPhone8Plus,
    iPhoneX_Global,
    iPhone8_2,
    iPhone8Plus_2,
    iPhoneX_GSM,
    iPhoneXS,
    iPhoneXSMax,
    iPhoneXSMax_Global,
    iPhoneXR,
    iPhone11,
    iPhone11Pro,
    iPhone11ProMax,
    iPhoneSE2020,
    iPhone12Mini,
    iPhone12,
    iPhone12Pro,
    iPhone12ProMax,
    iPhone13Pro,
    iPhone13ProMax,
    iPhone13Mini,
    iPhone13,
    // Media players (7)
    iPod_1st_gen,
    iPod_2nd_gen,
    iPod_3rd_gen,
    iPod_4th_gen,
    iPod_5th_gen,
    iPod_6th_gen,
    iPod_7th_gen,
    // Tablets (74)
    iPad,
    iPad_3G,
    iPad_2nd_gen,
    iPad_2nd_gen_GSM,
    iPad_2nd_gen_CDMA,
    iPad_2nd_Gen_New_Revision,
    iPad_3rd_Gen,
    iPad_3rd_Gen_CDMA,
    iPad_3rd_Gen_GSM,
    iPad_mini,
    iPad_mini_GSM_LTE,
    iPad_mini_CDMA_LTE,
    iPad_4th_Gen,
    iPad_GSM_LTE_4th_Gen,
    iPad_CDMA_LTE_4th_Gen,
    iPad_Air_WiFi,
    iPad_Air_GSM_CDMA,
    iPad_Air_1st_Gen_China,
    iPad_mini_Retina_WiFi,
    iPad_mini_Retina_GSM_CDMA,
    iPad_mini_Retina_China,
    iPad_mini_3_WiFi,
    iPad_mini_3_GSM_CDMA,
    iPad_Mini_3_China,
    iPad_mini_4_WiFi,
    iPad_mini_4th_Gen_WiFi_Cellular,
    iPad_Air_2_WiFi,
    iPad_Air_2_Cellular,
    iPad_Pro_9_7_inch_WiFi,
    iPad_Pro_9_7_inch_WiFi_LTE,
    iPad_Pro_12_9_inch_WiFi,
    iPad_Pro_12_9_inch_WiFi_LTE,
    iPad_2017,
    iPad_2017_2,
    iPad_Pro_2nd_Gen_WiFi,
    iPad_Pro_2nd_Gen_WiFi_Cellular,
    iPad_Pro_10_5_inch,
    iPad_Pro_10_5_inch_2,
    iPad_6th_Gen_WiFi,
    iPad_6th_Gen_WiFi_Cellular,
    iPad_7th_Gen_10_2_inch_WiFi,
    iPad_7th_Gen_10_2_inch_WiFi_Cellular,
    iPad_Pro_3rd_Gen_11_inch_WiFi,
    iPad_Pro_3rd_Gen_11_inch_1TB_WiFi,
    iPad_Pro_3rd_Gen_11_inch_WiFi_Cellular,
    iPad_Pro_3rd_Gen_11_inch_1TB_WiFi_Cellular,
    iPad_Pro_3rd_Gen_12_9_inch_WiFi,
    iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi,
    iPad_Pro_3rd_Gen_12_9_inch_WiFi_Cellular,
    iPad_Pro_3rd_Gen_12_9_inch_1TB_WiFi_Cellular,
    iPad_mini_5th_Gen_WiFi,
    iPad_mini_5th_Gen,
    iPad_Air_3rd_Gen_WiFi,
    iPad_Air_3rd_Gen,
    iPad_Pro_2nd_Gen_11_inch_WiFi,
    iPad_Pro_2nd_Gen_11_inch_WiFi_Cellular,
    iPad_Pro_4th_Gen_12_9_inch_WiFi,
    iPad_Pro_4th_Gen_12_9_inch_WiFi_Cellular,
    iPad_8th_Gen_WiFi,
    iPad_8th_Gen_WiFi_Cellular,
    iPad_Air_4th_Gen_WiFi,
    iPad_Air_4th_Gen_WiFi_Cellular,
    iPad_Air_9th_Gen_Wifi,
    iPad_Air_9th_Gen_Wifi_Cellular,
    iPad_Pro_11_inch_5th_Gen,
    iPad_Pro_11_inch_5th_Gen_2,
    iPad_Pro_11_inch_5th_Gen_3,
    iPad_Pro_11_inch_5th_Gen_4,
    iPad_Pro_12_9_inch_5th_Gen,
    iPad_Pro_12_9_inch_5th_Gen_2,
    iPad_Pro_12_9_inch_5th_Gen_3,
    iPad_Pro_12_9_inch_5th_Gen_4,
    iPad_Mini_6th_Gen_Wifi,
    iPad_Mini_6th_Gen_Wifi_Cellular,
    // Watches (30)
    appleWatch38mm,
    appleWatch42mm,
    appleWatchSeries_1_38mm,
    appleWatchSeries_1_42mm,
    appleWatchSeries_2_38mm,
    appleWatchSeries_2_42mm,
    appleWatchSeries_3_38mm_GPS_Cellular,
    appleWatchSeries_3_42mm_GPS_Cellular,
    appleWatchSeries_3_38mm_GPS,
    appleWatchSeries_3_42mm_GPS,
    appleWatchSeries_4_40mm_GPS,
    appleWatchSeries_4_44mm_GPS,
    appleWatchSeries_4_40mm_GPS_Cellular,
    appleWatchSeries_4_44mm_GPS_Cellular,
    appleWatchSeries_5_40mm_GPS,
    appleWatchSeries_5_44mm_GPS,
    appleWatchSeries_5_40mm_GPS_Cellular,
    appleWatchSeries_5_44mm_GPS_Cellular,
    appleWatchSE_40mm_GPS,
    appleWatchSE_44mm_GPS,
    appleWatchSE_40mm_GPS_Cellular,
    appleWatchSE_44mm_GPS_Cellular,
    appleWatchSeries_6_40mm_GPS,
    appleWatchSeries_6_44mm_GPS,
    appleWatchSeries_6_40mm_GPS_Cellular,
    appleWatchSeries_6_44mm_GPS_Cellular,
    appleWatchSeries_7_41mm_GPS,
    appleWatchSeries_7_45mm_GPS,
    appleWatchSeries_7_41mm_GPS_Cellular,
    appleWatchSeries_7_45mm_GPS_Cellular,
};

// Enumerations with text raw values specialise this; see RawValue.h for numeric ones.
template<typename Enum>
std::optional<Enum> fromRawValue(std::string_view rawValue);

std::string_view rawValue(Product product);
// The product whose model identifier is exactly `rawValue`, or none.
template<>
std::optional<Product> fromRawValue<Product>(std::string_view rawValue);
// All 155 products in declaration order.
template<>
std::span<const Product> allCases<Product>();

// Products with a face-recognising camera and no home button (17 phones, 22 tablets).
const std::set<Product>& faceIDProducts();
// The tablets of the mini line (the sixth generation is also in faceIDProducts()).
const std::set<Product>& iPadMiniProducts();

} // namespace ampora
