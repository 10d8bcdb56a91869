// The executable's path through PATH, the signature scan of a program file, and zread on
// good, truncated and corrupt embedded blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/diagnostics.h"
#include "packaging/bind.h"
#include "packaging/embedded.h"

namespace
{
// A scratch directory with executables at fixed places, removed afterwards.
class scratch_dir : public ::testing::Test
{
  protected:
    // Absolute and without a trailing slash; empty until SetUp has run.
    std::string root;
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char name[] = "/tmp/tov_packaging_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        init_diagnostics();
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    // Creates missing parent directories and overwrites an existing file, so one name can serve
    // several cases. No execute permission is set on the file.
    std::string file(const std::string &relative, const std::string &text = "x")
    {
        const std::string path = root + "/" + relative;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Replaces PATH for the whole process. The shell commands in file() look up mkdir and dirname
    // through PATH, so a test creates its files before its first call here. The result belongs to
    // the caller and is copied before it is freed.
    std::string found(const char *name, const std::string &path)
    {
        setenv("PATH", path.c_str(), 1);
        char *result = find_interpreter(name);
        std::string text = result;
        my_free(result);
        return text;
    }
};

// A name that is not found, or that contains a slash, comes back unchanged; otherwise the result
// is the directory, one slash and the name.
TEST_F(scratch_dir, FindInterpreterSearchesPath)
{
    file("apps/prog");
    file("last/only_last");
    file("cwd_only");
    const std::string apps = root + "/apps", last = root + "/last";
    const struct {
        const char *name;
        std::string path, expected;
    } cases[] = {
        {"prog", "/nonexistent:" + apps, apps + "/prog"},
        {"prog", apps + "/", apps + "/prog"}, // a trailing slash is not doubled
        {"only_last", apps + ":" + last, last + "/only_last"},
        {"missing", apps + ":" + last, "missing"},
        {"apps", root, "apps"}, // a directory is not an executable
        {"./relative/name", apps, "./relative/name"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.name, c.path), c.expected) << c.name << " in " << c.path;
    // An empty element is the current directory.
    ASSERT_EQ(chdir(root.c_str()), 0);
    // Neither apps nor last holds cwd_only, so only the empty element between the two colons can
    // supply it.
    EXPECT_EQ(found("cwd_only", apps + "::" + last), "./cwd_only");
    unsetenv("PATH");
    char *unset = find_interpreter("prog");
    EXPECT_STREQ(unset, "prog");
    // The unchanged name is an allocated copy too, and must be freed like a found path.
    my_free(unset);
}

TEST_F(scratch_dir, ReadSignatureFindsMimetypeInTheFirst1024Bytes)
{
    // The keyword matches in either case, and empty quotes give an empty signature, not the
    // default. In the last two cases the limit cuts the text: after 1020 spaces only "MIME" is
    // within reach, and after 1000 spaces and the 10 characters up to the opening quote, 14 of the
    // 30 letters are, without the closing quote.
    const struct {
        std::string text, expected;
    } cases[] = {
        {"// mimetype \"application/x-vnd.my-app\"\nprint 1\n", "application/x-vnd.my-app"},
        {"rem MIMETYPE is \"\"\n", ""},
        {"print 1\n", DEFAULT_SIGNATURE},
        {"rem MIMETYPE \"unclosed\n", DEFAULT_SIGNATURE},
        {std::string(1020, ' ') + "MIMETYPE \"late\"", DEFAULT_SIGNATURE},
        {std::string(1000, ' ') + "MIMETYPE \"" + std::string(30, 'y') + "\"", DEFAULT_SIGNATURE},
    };
    for (const auto &c : cases) {
        const std::string path = file("prog.tov", c.text);
        char arg0[] = "tov", option[] = "-i", level[] = "w";
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        // The file name stands between an option and a further word, so readSignature has to pick
        // it out of the arguments.
        char *argv[] = {arg0, option, name.data(), level};
        EXPECT_EQ(readSignature(4, argv), c.expected) << c.text.substr(0, 40);
    }
    char arg0[] = "tov", option[] = "-help";
    char *only_options[] = {arg0, option};
    EXPECT_STREQ(readSignature(2, only_options), DEFAULT_SIGNATURE);
}

std::vector<unsigned char> compressed(const std::string &text)
{
    // compressBound gives the worst case; compress2 then stores the real length in size, and the
    // block is cut to it so that block.size() is the exact compressed length.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> block(size);
    compress2(block.data(), &size, reinterpret_cast<const Bytef *>(text.data()),
              static_cast<uLong>(text.size()), 9);
    block.resize(size);
    return block;
}

// Everything zread delivers, in reads of at most `chunk` characters.
std::string delivered(const std::vector<unsigned char> &data, std::size_t text_size, int chunk)
{
    // Static, so that the registered address stays valid after the return. The bytes still belong
    // to the caller's vector.
    static embedded_program_block block;
    block = {data.data(), data.size(), text_size};
    register_embedded_program(&block);
    // Without this, a program already read to its end would deliver nothing on the next round.
    reset_zread();
    std::string text;
    std::vector<char> buffer(static_cast<std::size_t>(chunk));
    for (int n; (n = zread(buffer.data(), chunk)) > 0;)
        text.append(buffer.data(), static_cast<std::size_t>(n));
    EXPECT_EQ(zread(buffer.data(), chunk), 0) << "a delivered program is delivered once";
    return text;
}

TEST(Zread, DeliversTheProgramOnceInAnyReadSize)
{
    init_diagnostics();
    // The text is 20890 bytes long, so reads of 4096 need at least six calls, while the last chunk
    // size has room for all of it at once.
    std::string program;
    for (int i = 0; i < 2000; i++)
        program += "print " + std::to_string(i) + "\n";
    const auto block = compressed(program);
    for (int chunk : {1, 7, 4096, static_cast<int>(program.size()) + 2})
        EXPECT_EQ(delivered(block, program.size(), chunk), program) << chunk;
}

TEST(Zread, DamagedBlocksEndTheInputWithAnError)
{
    init_diagnostics();
    const std::string program = "print \"embedded\"\n";
    auto block = compressed(program);
    auto truncated = block;
    truncated.resize(truncated.size() / 2);
    auto corrupt = block;
    corrupt[corrupt.size() / 2] ^= 0x55;
    // The first byte of a zlib stream names the compression method, so flipping its bits makes the
    // header itself invalid.
    corrupt[0] ^= 0xff;
    // The last two blocks are intact but registered with a wrong text size, 18 or 16 for a program
    // of 17 bytes.
    const struct {
        std::vector<unsigned char> data;
        std::size_t text_size;
    } cases[] = {{truncated, program.size()},
                 {corrupt, program.size()},
                 {block, program.size() + 1},
                 {block, program.size() - 1}};
    for (const auto &c : cases) {
        // Clears the error of the previous case, which would otherwise satisfy the check on
        // errorlevel.
        reset_diagnostics();
        const std::string text = delivered(c.data, c.text_size, 4096);
        EXPECT_LE(text.size(), program.size());
        EXPECT_EQ(errorlevel, eERROR) << "size " << c.data.size() << ", text " << c.text_size;
    }
    // The registered block points into the vectors of cases, which are destroyed when the test
    // returns.
    register_embedded_program(nullptr);
}
} // namespace
