// Unit tests of the registry of named views and of the translation catalog reader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <string>

#include "gui/TovList.h"
#include "gui/catalog.h"

TEST(TovList, OldestEntryWinsAndDeletingRemovesOnlyIt)
{
    QWidget first, second;
    TovList list;
    list.AddView("V", &first, 1);
    list.AddView("V", &second, 1);
    EXPECT_EQ(list.GetView("V"), &first);
    EXPECT_EQ(list.CountItems(), 2);
    list.DelView("V");
    EXPECT_EQ(list.GetView("V"), &second);
    list.DelView("absent");
    EXPECT_EQ(list.CountItems(), 1);
}

TEST(TovList, NullAndUnknownIdsAndDestroyedViews)
{
    TovList list;
    EXPECT_EQ(list.ViewNum(nullptr), -1);
    EXPECT_EQ(list.GetView("x"), nullptr);
    EXPECT_EQ(list.ItemAt(5), nullptr);
    {
        QWidget gone;
        list.AddView("gone", &gone, 1);
    }
    // The registry does not own its views; a destroyed one is no longer found.
    EXPECT_EQ(list.ViewNum("gone"), 0);
    EXPECT_EQ(list.GetView("gone"), nullptr);
    EXPECT_EQ(list.GetType("gone"), 1);
    list.DelAll();
    EXPECT_EQ(list.CountItems(), 0);
}

namespace
{
std::string write_file(const std::string &name, const std::string &bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A catalog with the one entry "Yes" -> "Ja", written as msgfmt does.
std::string tiny_catalog()
{
    std::string mo;
    auto word = [&mo](std::uint32_t w) { mo.append(reinterpret_cast<const char *>(&w), 4); };
    word(0x950412de); // magic
    word(0);          // revision
    word(1);          // entries
    word(28);         // originals table
    word(36);         // translations table
    word(0);          // no hash table
    word(0);
    word(3); // "Yes" at 44
    word(44);
    word(2); // "Ja" at 48
    word(48);
    mo += "Yes";
    mo += '\0';
    mo += "Ja";
    mo += '\0';
    return mo;
}
} // namespace

TEST(Catalog, LoadsEntriesAndRejectsDamagedFiles)
{
    EXPECT_STREQ(catalog_lookup("Yes"), "Yes");
    EXPECT_FALSE(catalog_load(write_file("empty.mo", "")));
    EXPECT_FALSE(catalog_load(write_file("text.mo", "this is not a catalog at all....")));
    std::string cut = tiny_catalog();
    cut.resize(46); // the translation lies beyond the end
    EXPECT_FALSE(catalog_load(write_file("cut.mo", cut)));
    std::string wild = tiny_catalog();
    wild[32] = '\x7f'; // an offset far outside the file
    EXPECT_FALSE(catalog_load(write_file("wild.mo", wild)));
    EXPECT_STREQ(catalog_lookup("Yes"), "Yes");
    EXPECT_TRUE(catalog_load(write_file("tiny.mo", tiny_catalog())));
    EXPECT_STREQ(catalog_lookup("Yes"), "Ja");
    EXPECT_STREQ(catalog_lookup("No"), "No");
    EXPECT_EQ(catalog_lookup(nullptr), nullptr);
}

// Widgets need Qt's application object; these tests need no display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
