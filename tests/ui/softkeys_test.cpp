// The 16-character cells of the softkey labels.
#include <string>

#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

class SoftkeyCells : public UiTest {};

TEST_F(SoftkeyCells, CellHoldsSixteenCharactersWithoutTerminator) {
    SetSoftkeyLabel(2, "NEXT");
    SetSoftkeyLabel(1, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::string(G_softkeyLabels[1], 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Label(2), "NEXT");  // the neighbour cell is untouched
    FormatSoftkeyLabel(3, "%s", "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::string(G_softkeyLabels[3]), "ABCDEFGHIJKLMNO");  // 16-byte limit
    SetSoftkeyLabel(4, "AB");
    EXPECT_EQ(std::string(G_softkeyLabels[4], 16), std::string("AB") + std::string(14, '\0'));
}

}  // namespace
