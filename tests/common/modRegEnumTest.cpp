/*
 * Tests the modReg enumerators on a simulated registry. EnumRegValues and EnumerateRegKey list one
 * level, the three EnumerateAll walkers list a whole tree depth first, and CollectRegItems runs
 * all five list kinds in a fixed order. Every call appends to a REG_ENTRIES list, and each key
 * list passed in is rewritten in place with the full root name, so "HKCU\..." comes back as
 * "HKEY_CURRENT_USER\...". Reported errors are collected by method name, so tests can demand none,
 * or one per walker.
 */
#include "common/modRegEnum.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::REG_ENTRIES;
using vantrell::test::MakeKey;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::TestMachine;
using Bytes = std::vector<win::BYTE>;

// "k:" for a key entry, "v:" key text, "=" name, "=" data for a value entry.
std::vector<std::string> Describe(const REG_ENTRIES& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // iMatchIndex 0 marks a key entry with its path in sItem[0]; any other value marks a value
        // entry with key, name and data text in sItem[0] to sItem[2].
        if (e.iMatchIndex == 0) {
            out.push_back("k:" + e.sItem[0]);
        } else {
            out.push_back("v:" + e.sItem[0] + "=" + e.sItem[1] + "=" + e.sItem[2]);
        }
    }
    return out;
}

class ModRegEnumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the reporting method's name is kept; the messages are not checked.
        vantrell::SetErrorReporter([this](const win::RuntimeError&, const std::string& method, const std::string&) {
            reported.push_back(method);
        });
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    // K holds k1, sub-keys S (s1) with S\T (t1), and U (u1) after S in the sorted order.
    void BuildTree() {
        PutText(K, "k1", "K1");
        PutText(K + "\\S", "s1", "S1");
        PutText(K + "\\S\\T", "t1", "T1");
        PutText(K + "\\U", "u1", "U1");
    }

    const std::string K = "HKEY_CURRENT_USER\\Software\\Fixture";
    TestMachine m;
    std::vector<std::string> reported;
};

TEST_F(ModRegEnumTest, EnumRegValuesResultTellsWhetherTheLastKeyOpened) {
    PutText(K + "\\A", "a1", "x");
    PutText(K + "\\A", "a2", "y");
    MakeKey(K + "\\Empty");
    const std::string missing = K + "\\Missing";
    // With one placeholder before A's two values the result is 3, so it counts the whole list. A
    // missing key after A gives -1 though A's values stay, and a missing key before A does not.
    // Empty after a missing key still gives -1, as it adds nothing.
    const struct {
        std::vector<std::string> keys;
        size_t placeholders;  // empty entries already in the list
        long result;
        size_t appended;
    } cases[] = {
        {{K + "\\A"}, 0, 2, 2},
        {{K + "\\A"}, 1, 3, 2},
        {{K + "\\Empty"}, 0, 0, 0},
        {{K + "\\A", missing}, 0, -1, 2},
        {{missing, K + "\\A"}, 0, 2, 2},
        {{missing, K + "\\Empty"}, 0, -1, 0},
        {{""}, 0, -1, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys = c.keys;
        REG_ENTRIES entries(c.placeholders);
        EXPECT_EQ(modReg::EnumRegValues(keys, entries), c.result) << keys.back();
        EXPECT_EQ(entries.size() - c.placeholders, c.appended) << keys.back();
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegEnumTest, EnumRegValuesGivesNamesAndDataTextsInCreationOrder) {
    const std::string key = "HKCU\\Software\\Fixture\\Types";
    // The expected texts below show that a REG_SZ ends at its first NUL ("ab") and binary data is
    // spaced hex bytes, with empty binary reading "00". A DWORD is 0x with eight hex digits, and a
    // two-byte DWORD reads its bytes little-endian (1, 2 gives 0x00000201). The type given as 11
    // gets a fixed text.
    PutValue(key, "zeta", win::REG_SZ, Bytes{'a', 'b', 0, 'c', 0});
    PutValue(key, "", win::REG_SZ, Bytes{'d', 0});
    PutValue(key, "bin", win::REG_BINARY, Bytes{10, 255, 0});
    PutValue(key, "nobin", win::REG_BINARY, Bytes{});
    PutValue(key, "nosz", win::REG_SZ, Bytes{});
    PutValue(key, "dw", win::REG_DWORD, Bytes{16, 0, 0, 0});
    PutValue(key, "odd", 11, Bytes{1});
    PutValue(key, "shortdw", win::REG_DWORD, Bytes{1, 2});
    std::vector<std::string> keys{key};
    REG_ENTRIES entries;
    // Values come in the order they were made, not sorted, and the empty name leaves an empty name
    // field.
    modReg::EnumRegValues(keys, entries);
    const std::string full = "HKEY_CURRENT_USER\\Software\\Fixture\\Types";
    EXPECT_EQ(keys[0], full);
    const std::vector<std::string> expected = {
        "v:" + full + "=zeta=ab",     "v:" + full + "==d",           "v:" + full + "=bin=0A FF 00",
        "v:" + full + "=nobin=00",    "v:" + full + "=nosz=",        "v:" + full + "=dw=0x00000010",
        "v:" + full + "=odd=Temporary unsupported", "v:" + full + "=shortdw=0x00000201",
    };
    EXPECT_EQ(Describe(entries), expected);
}

TEST_F(ModRegEnumTest, OversizedValuesAndNamesHideNothing) {
    const std::string key = K + "\\Big";
    const std::string longName(300, 'n');
    PutText(key, "before", "b");
    PutValue(key, "large", win::REG_BINARY, Bytes(5000, 0xAB));
    PutText(key, longName, "long name");
    PutText(key, "after", "a");
    std::vector<std::string> keys{key};
    REG_ENTRIES entries;
    EXPECT_EQ(modReg::EnumRegValues(keys, entries), 4);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].sItem[1], "before");
    EXPECT_EQ(entries[1].sItem[1], "large");
    // Two hex digits per byte plus one space between bytes: 5000 × 2 + 4999 = 14999, which is 5000
    // × 3 − 1.
    EXPECT_EQ(entries[1].sItem[2].size(), 5000u * 3 - 1);
    // The 300-character name is listed whole, in its place between its neighbours.
    EXPECT_EQ(entries[2].sItem[1], longName);
    EXPECT_EQ(entries[2].sItem[2], "long name");
    EXPECT_EQ(entries[3].sItem[1], "after");

    // A sub-key name of 255 characters does not fit the first buffer either.
    const std::string longKey(255, 'k');
    MakeKey(key + "\\A");
    MakeKey(key + "\\" + longKey);
    MakeKey(key + "\\z");
    std::vector<std::string> parents{key};
    REG_ENTRIES subKeys;
    // The count is 3, with the long name in its sorted place between "A" and "z".
    EXPECT_EQ(modReg::EnumerateRegKey(parents, subKeys, false), 3);
    ASSERT_EQ(subKeys.size(), 3u);
    EXPECT_EQ(subKeys[1].sItem[0], longKey);
    EXPECT_EQ(subKeys[2].sItem[0], "z");
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegEnumTest, EnumerateRegKeyGivesFullPathsOrBareNamesAndCountsTheLastKey) {
    BuildTree();
    std::vector<std::string> keys{"hkcu\\Software\\Fixture"};
    REG_ENTRIES entries;
    // With true, each sub-key is listed by its full path; the result is the number found under the
    // last key, here 2.
    EXPECT_EQ(modReg::EnumerateRegKey(keys, entries, true), 2);
    EXPECT_EQ(keys[0], K);
    EXPECT_EQ(Describe(entries), (std::vector<std::string>{"k:" + K + "\\S", "k:" + K + "\\U"}));

    std::vector<std::string> bare{K, K + "\\S\\T"};
    REG_ENTRIES names(1);
    // Bare names are listed for both keys in turn. The result 0 is that of the last key S\T, which
    // has no sub-keys, and the placeholder stays first as an empty key entry.
    EXPECT_EQ(modReg::EnumerateRegKey(bare, names, false), 0);
    EXPECT_EQ(Describe(names), (std::vector<std::string>{"k:", "k:S", "k:U"}));

    std::vector<std::string> missing{K, K + "\\Nope"};
    REG_ENTRIES some;
    // A missing last key gives -2, while the two sub-keys of K already listed stay.
    EXPECT_EQ(modReg::EnumerateRegKey(missing, some, true), -2);
    EXPECT_EQ(some.size(), 2u);
}

TEST_F(ModRegEnumTest, TreeWalkersGoDepthFirst) {
    BuildTree();
    std::vector<std::string> keys{K};
    REG_ENTRIES all;
    // Each sub-key is listed, then its own values, then its sub-keys, before its next sibling; the
    // starting key's own values come last.
    modReg::EnumerateAllRegKeys_Values(keys, all);
    EXPECT_EQ(Describe(all), (std::vector<std::string>{
                                 "k:" + K + "\\S", "v:" + K + "\\S=s1=S1", "k:" + K + "\\S\\T",
                                 "v:" + K + "\\S\\T=t1=T1", "k:" + K + "\\U", "v:" + K + "\\U=u1=U1",
                                 "v:" + K + "=k1=K1"}));

    REG_ENTRIES treeKeys;
    modReg::EnumerateAllRegKeys(keys, treeKeys);
    EXPECT_EQ(Describe(treeKeys),
              (std::vector<std::string>{"k:" + K + "\\S", "k:" + K + "\\S\\T", "k:" + K + "\\U"}));

    REG_ENTRIES treeValues;
    // The values-only walker leaves out the starting key's own value k1.
    modReg::EnumerateAllRegValues(keys, treeValues);
    EXPECT_EQ(Describe(treeValues), (std::vector<std::string>{"v:" + K + "\\S=s1=S1", "v:" + K + "\\S\\T=t1=T1",
                                                              "v:" + K + "\\U=u1=U1"}));
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegEnumTest, ReadOnlyKeyHidesItsValuesButNotItsSubKeys) {
    BuildTree();
    ASSERT_EQ(win::SetKeyReadOnlyForUser(K + "\\S", true), 0);
    // S\T is not marked read-only, yet its values are missing as well.
    std::vector<std::string> keys{K};
    REG_ENTRIES all;
    modReg::EnumerateAllRegKeys_Values(keys, all);
    // S and S\T cannot be opened for values (mask 63) but are still listed as keys (mask 8).
    EXPECT_EQ(Describe(all), (std::vector<std::string>{"k:" + K + "\\S", "k:" + K + "\\S\\T", "k:" + K + "\\U",
                                                       "v:" + K + "\\U=u1=U1", "v:" + K + "=k1=K1"}));
}

TEST_F(ModRegEnumTest, AnOverDeepTreeIsCutWithOneLoggedError) {
    std::string deepest = K;
    // 600 levels go deeper than the walk accepts, so it must stop partway down.
    for (int level = 0; level < 600; ++level) deepest += "\\d";
    // Keys can no longer be made so deep; a registry from before the limit may hold them.
    vantrell::test::MakeKeyBeyondLimits(deepest);
    std::vector<std::string> keys{K};
    REG_ENTRIES entries;
    modReg::EnumerateAllRegKeys(keys, entries);
    // Windows' own limit is 512 levels.
    EXPECT_GT(entries.size(), 500u);
    EXPECT_LT(entries.size(), 600u);
    // The cut is reported once, not once for each level skipped.
    EXPECT_EQ(reported, (std::vector<std::string>{"EnumerateAllRegKeys"}));

    // The other walkers cut the same tree at the same depth, with one error each.
    REG_ENTRIES withValues, values;
    reported.clear();
    modReg::EnumerateAllRegKeys_Values(keys, withValues);
    modReg::EnumerateAllRegValues(keys, values);
    // No key in this tree holds a value, so the keys-and-values walk matches the keys-only walk
    // and the values walk lists nothing.
    EXPECT_EQ(Describe(withValues), Describe(entries));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(reported, (std::vector<std::string>{"EnumerateAllRegKeys_Values", "EnumerateAllRegValues"}));
}

// Runs `body` on a thread of `stackBytes` of stack and waits for it.
template <class F>
void OnSmallStack(std::size_t stackBytes, F body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create needs. body
    // is passed by address and stays alive because the thread is joined before OnSmallStack
    // returns.
    const auto run = [](void* f) -> void* {
        (*static_cast<F*>(f))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A tree as deep as the registry lets keys be made is walked whole, in order, by every walker,
// with no more stack than a thread of few frames needs: the walk keeps its place off the stack.
TEST_F(ModRegEnumTest, TheDeepestTreeIsWalkedWholeOnASmallStack) {
    std::vector<std::string> chain;
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Fixture", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    // Keys are made one level deeper until RegCreateKeyEx refuses, so chain ends at the registry's
    // own depth limit and holds every path in order.
    for (std::string path = K;;) {
        win::HKEY deeper = nullptr;
        if (win::RegCreateKeyEx(key, "d", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &deeper, nullptr) !=
            win::ERROR_SUCCESS)
            break;
        // Each parent is closed once its child is open, so only one handle is held at a time.
        win::RegCloseKey(key);
        key = deeper;
        path += "\\d";
        chain.push_back(path);
    }
    win::RegCloseKey(key);
    ASSERT_GT(chain.size(), 500u);
    PutText(chain.back(), "v", "deepest");

    std::vector<std::string> keysOnly, keysValues, values;
    for (const auto& c : chain) {
        keysOnly.push_back("k:" + c);
        keysValues.push_back("k:" + c);
    }
    keysValues.push_back("v:" + chain.back() + "=v=deepest");
    values.push_back("v:" + chain.back() + "=v=deepest");
    REG_ENTRIES allKeys, allKeysValues, allValues;
    OnSmallStack(256 * 1024, [&] {
        std::vector<std::string> keys{K};
        modReg::EnumerateAllRegKeys(keys, allKeys);
        modReg::EnumerateAllRegKeys_Values(keys, allKeysValues);
        modReg::EnumerateAllRegValues(keys, allValues);
    });
    EXPECT_EQ(Describe(allKeys), keysOnly);
    EXPECT_EQ(Describe(allKeysValues), keysValues);
    EXPECT_EQ(Describe(allValues), values);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegEnumTest, CollectRegItemsListsTheFiveListsInItsOrder) {
    BuildTree();
    // The expected list shows the order: Values, then KeysValues, Keys as bare names, AllValues
    // and AllKeys. AllValues on S lists only S\T's value, not S's own s1.
    vantrell::REG_LOCATION_LISTS lists;
    lists.AllKeys = {K + "\\S"};
    lists.Keys = {K};
    lists.KeysValues = {K + "\\U"};
    lists.AllValues = {K + "\\S"};
    lists.Values = {"HKCU\\Software\\Fixture"};
    const REG_ENTRIES items = modReg::CollectRegItems(lists);
    EXPECT_EQ(Describe(items), (std::vector<std::string>{"v:" + K + "=k1=K1", "v:" + K + "\\U=u1=U1", "k:S", "k:U",
                                                         "v:" + K + "\\S\\T=t1=T1", "k:" + K + "\\S\\T"}));
    // The Values list was given as "HKCU\..." and comes back rewritten in full.
    EXPECT_EQ(lists.Values[0], K);
}

// A collection asked to stop (asked after each list and each key of a tree) ends there with what
// it has listed: a beginning of the whole collection, and the values of the first list only when
// the stop came before anything else.
TEST_F(ModRegEnumTest, CollectRegItemsAskedToStopEndsWithWhatItListedSoFar) {
    BuildTree();
    const auto collect = [&](const std::function<bool()>& stopped) {
        vantrell::REG_LOCATION_LISTS lists;
        lists.AllKeys = {K + "\\S"};
        lists.Keys = {K};
        lists.KeysValues = {K + "\\U"};
        lists.AllValues = {K + "\\S"};
        lists.Values = {K};
        return Describe(modReg::CollectRegItems(lists, stopped));
    };
    int asked = 0;
    // This check never stops the collection (++asked < 0 is always false); it only counts how
    // often the collection asks, which bounds the loop below.
    const std::vector<std::string> whole = collect([&] { return ++asked < 0; });
    ASSERT_GT(asked, 4);
    // Stopping at the first ask still leaves the Values list's entry, so that list is done before
    // the first ask.
    EXPECT_EQ(collect([] { return true; }), (std::vector<std::string>{"v:" + K + "=k1=K1"}));
    // The later the stop, the more it has listed.
    size_t listed = 1;
    // Each run lets the first `answered` asks pass and must give a prefix of the whole list, no
    // shorter than the run before it.
    for (int answered = 1; answered < asked; ++answered) {
        int n = 0;
        const std::vector<std::string> part = collect([&] { return ++n > answered; });
        ASSERT_LE(part.size(), whole.size()) << answered;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin())) << answered;
        EXPECT_GE(part.size(), listed) << answered;
        listed = part.size();
    }
    EXPECT_GT(listed, 1u);
    // An empty function never stops the collection, which gives the same whole list.
    EXPECT_EQ(collect({}), whole);
    EXPECT_TRUE(reported.empty());
}

}  // namespace
