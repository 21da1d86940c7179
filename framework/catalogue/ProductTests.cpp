/*
 * Checks the Product catalogue against fixed expectations: parsing a model identifier, listing all
 * products, and membership of two product sets. The listing test ties the three generic functions
 * together, sending each listed product through rawValue and back through fromRawValue. Sizes and
 * boundary positions are written out as literals, so adding or moving a product means updating
 * them here too.
 */
#include "framework/catalogue/Product.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ampora {
namespace {

TEST(Product, LooksUpModelIdentifiersExactly)
{
    // An empty optional marks text that must be refused: a bare prefix such as "iPad6,1", a change
    // of case, or a stray space at either end.
    struct Case {
        std::string_view text;
        std::optional<Product> product;
    };
    const Case cases[] = {
        { "iPad6,11", Product::iPad_2017 },
        { "iPad6,1", std::nullopt },
        { "iPhone1,1", Product::iPhone },
        { "iPhone14,5", Product::iPhone13 },
        { "iPod9,1", Product::iPod_7th_gen },
        { "Watch6,9", Product::appleWatchSeries_7_45mm_GPS_Cellular },
        { "iphone1,1", std::nullopt },
        { " iPhone1,1", std::nullopt },
        { "iPhone1,1 ", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.text));
        EXPECT_EQ(fromRawValue<Product>(test.text), test.product);
    }
}

TEST(Product, ListsAllCasesInDeclarationOrderWithDistinctRawValues)
{
    auto products = allCases<Product>();
    // Stops the test on a wrong count, since the fixed positions up to 125 below would otherwise
    // read past the end.
    ASSERT_EQ(products.size(), 155u);
    // Duplicates collapse in a set, so two products sharing an identifier would leave fewer than
    // 155 entries.
    std::set<std::string_view> rawValues;
    for (std::size_t index = 0; index < products.size(); ++index) {
        // Holds only while the enumerators run from 0 without gaps.
        EXPECT_EQ(std::size_t(products[index]), index);
        EXPECT_EQ(fromRawValue<Product>(rawValue(products[index])), products[index]);
        rawValues.insert(rawValue(products[index]));
    }
    EXPECT_EQ(rawValues.size(), 155u);

    // Family boundaries: 44 phones, 7 media players, 74 tablets, 30 watches.
    EXPECT_EQ(products[43], Product::iPhone13);
    EXPECT_EQ(products[44], Product::iPod_1st_gen);
    EXPECT_EQ(products[51], Product::iPad);
    EXPECT_EQ(products[124], Product::iPad_Mini_6th_Gen_Wifi_Cellular);
    EXPECT_EQ(products[125], Product::appleWatch38mm);
    EXPECT_EQ(rawValue(Product::iPad_mini), "iPad2,5");
}

TEST(Product, FaceIDAndMiniSets)
{
    EXPECT_EQ(faceIDProducts().size(), 39u);
    EXPECT_EQ(iPadMiniProducts().size(), 15u);
    EXPECT_FALSE(faceIDProducts().contains(Product::iPhoneX_Global));
    EXPECT_TRUE(faceIDProducts().contains(Product::iPhoneX_GSM));
    EXPECT_TRUE(faceIDProducts().contains(Product::iPhoneSE2020));
    EXPECT_TRUE(faceIDProducts().contains(Product::iPad_Mini_6th_Gen_Wifi));
    EXPECT_TRUE(iPadMiniProducts().contains(Product::iPad_Mini_6th_Gen_Wifi_Cellular));
    EXPECT_FALSE(iPadMiniProducts().contains(Product::iPad_Air_WiFi));
}

} // namespace
} // namespace ampora
