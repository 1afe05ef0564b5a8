#include "library/general/model/links.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_internal;
using test::name_of;
using LinksTest = test::FreshModel;

// The links leaving an entry, in list order.
std::vector<std::int32_t> links_from(std::int32_t rsg) {
  std::vector<std::int32_t> v;
  for (std::int32_t k = generic.rsglnk[rsg]; k != -1; k = links.lnknext[k]) v.push_back(k);
  return v;
}

std::vector<std::int32_t> chain_links(std::int32_t chs) {
  std::vector<std::int32_t> v;
  for (std::int32_t k = specific.chschl[chs]; k != -1; k = links.chlnext[k]) v.push_back(k);
  return v;
}

TEST_F(LinksTest, ResidueLinksAreFoundOrAppended) {
  const std::int32_t first = maklnk("PROT", "1", "2", "PEPT");
  EXPECT_EQ(first, 1);
  const std::int32_t e1 = getrsg("PROT", "1"), e2 = getrsg("PROT", "2");
  const std::int32_t pept = getgrp("PEPT");
  EXPECT_EQ(generic.nrsg, 2);
  EXPECT_EQ(pept, 2);  // after "HOH"
  EXPECT_EQ(links.lnkgrp[first], pept);
  EXPECT_EQ(links.lnkrsg[first], e2);
  EXPECT_EQ(links.lnknext[first], -1);
  EXPECT_EQ(generic.rsglnk[e1], first);
  EXPECT_EQ(generic.rsglnk[e2], -1);

  // The same four names: the same link, and the use count raised again.
  EXPECT_EQ(maklnk("PROT", "1", "2", "PEPT"), first);
  EXPECT_EQ(groups.grpuse[pept], 2);
  EXPECT_EQ(links.nlnk, 1);

  // A second target is appended; the entry's first link stays the first.
  const std::int32_t second = maklnk("PROT", "1", "3", "PEPT");
  EXPECT_EQ(second, 2);
  EXPECT_EQ(generic.rsglnk[e1], first);
  EXPECT_EQ(links_from(e1), (std::vector<std::int32_t>{first, second}));
  EXPECT_EQ(maklnk("PROT", "1", "3", "PEPT"), second);
  EXPECT_EQ(links.nlnk, 2);

  // The residue type is part of what a link is.
  const std::int32_t other = maklnk("PROT", "1", "2", "SS");
  EXPECT_EQ(other, 3);
  EXPECT_EQ(links_from(e1), (std::vector<std::int32_t>{first, second, other}));
  EXPECT_EQ(groups.grpuse[pept], 4);
  EXPECT_EQ(groups.grpuse[getgrp("SS")], 1);

  // Entries of another chain type are other entries.
  EXPECT_EQ(maklnk("DNA", "1", "2", "PEPT"), 4);
  EXPECT_EQ(links_from(e1).size(), 3u);

  // Emptying the entries keeps the links; only the start-up forgets them.
  clrrsg();
  EXPECT_EQ(links.nlnk, 4);
  test::fresh_model();
  EXPECT_EQ(links.nlnk, 0);
  EXPECT_EQ(maklnk("PROT", "1", "2", "PEPT"), 1);
}

TEST_F(LinksTest, ChainLinksAreFoundOrPutFirst) {
  const std::int32_t r2 = getrss("B", "40");
  const std::int32_t back = makclnk("A", "10", "B", "40", "SS");
  EXPECT_EQ(back, r2);  // the second residue, whatever happens
  const std::int32_t a = getchs("A"), b = getchs("B");
  const std::int32_t r1 = getrss("A", "10");
  const std::int32_t ss = getgrp("SS");
  EXPECT_EQ(links.nchl, 1);
  EXPECT_EQ(links.chlrss1[1], r1);
  EXPECT_EQ(links.chlrss2[1], r2);
  EXPECT_EQ(links.chlgrp[1], ss);
  EXPECT_EQ(groups.grpuse[ss], 1);
  EXPECT_EQ(chain_links(a), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(chain_links(b), (std::vector<std::int32_t>{}));

  // The same pair again, even under another residue type: nothing changes,
  // and that residue type is not even created.
  EXPECT_EQ(makclnk("A", "10", "B", "40", "SS"), r2);
  EXPECT_EQ(makclnk("A", "10", "B", "40", "XLNK"), r2);
  EXPECT_EQ(links.nchl, 1);
  EXPECT_EQ(groups.grpuse[ss], 1);
  EXPECT_FALSE(grpexists("XLNK"));

  // A new pair goes in front; the reverse pair is another pair.
  EXPECT_EQ(makclnk("A", "11", "A", "12", "SS"), getrss("A", "12"));
  EXPECT_EQ(chain_links(a), (std::vector<std::int32_t>{2, 1}));
  makclnk("B", "40", "A", "10", "SS");
  EXPECT_EQ(chain_links(b), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(groups.grpuse[ss], 3);

  // Missing chains and residues are created on the way.
  makclnk("C", "1", "D", "2", "SS");
  EXPECT_EQ(cspecific.chsname[4], "C");
  EXPECT_EQ(cspecific.chsname[5], "D");
  EXPECT_EQ(chain_links(4), (std::vector<std::int32_t>{4}));
}

TEST_F(LinksTest, LookupsRefuseWhatTheyRefuse) {
  expect_internal([] { maklnk("PROT", ",,,,", "2", "PEPT"); }, "Residue name not specified.");
  expect_internal([] { maklnk("PROT", "1", ",,,,", "PEPT"); }, "Residue name not specified.");
  expect_internal([] { maklnk("PROT", "1", "2", ",,,,"); }, "Group name not specified.");
  expect_internal([] { makclnk("A", ",,,,", "B", "2", "SS"); }, "Residue name not specified.");
  expect_internal([] { makclnk("A", "1", "B", "2", ",,,,"); }, "Group name not specified.");

  // The residue type is looked up before the link is made: a refused name
  // leaves no link, and no use counted, behind.
  getrss("A", "1");
  getrss("B", "2");
  makclnk("B", "2", "A", "1", "SS");
  test::expect_ends_unchanged([] { makclnk("A", "1", "B", "2", ",,,,"); },
                              [] {
                                std::string s = "links " + std::to_string(links.nchl) + " groups " +
                                                std::to_string(groups.ngrp) + " residues " +
                                                std::to_string(specific.nrss);
                                for (std::int32_t c = 1; c <= specific.nchs; ++c)
                                  s += " | " + std::to_string(specific.chschl[c]);
                                for (std::int32_t g = 1; g <= groups.ngrp; ++g)
                                  s += " use " + std::to_string(groups.grpuse[g]);
                                return s;
                              });
}

// Each table filled by real calls, then asked for one link more.
TEST_F(LinksTest, FullTablesEndWithTheCapacityReport) {
  struct Case {
    const char *cap, *desc;
    std::int32_t capacity;
    std::function<void(std::int32_t)> make;  // the i-th link, from 1
  };
  const Case cases[] = {
      {"LNKMAX", "residue links", LNKMAX,
       [](std::int32_t i) { maklnk("T", name_of(i), name_of(i + 1), "PEPT"); }},
      {"CHLMAX", "chain to chain links", CHLMAX,
       [](std::int32_t i) { makclnk("A", name_of(i), "B", name_of(i), "SS"); }},
      // The capacity comes before the residue type is looked at.
      {"CHLMAX", "chain to chain links", CHLMAX,
       [](std::int32_t i) { makclnk("A", name_of(i), "B", name_of(i), i > CHLMAX ? ",,,," : "SS"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    test::expect_ends_like(
        [&] {
          for (std::int32_t i = 1; i <= c.capacity; ++i) c.make(i);
          // A link that exists is still found in a full table.
          c.make(c.capacity);
          out().line("full");
          c.make(c.capacity + 1);
        },
        [&] {
          out().line("full");
          diag::allocationerror(c.cap, c.desc);
        });
  }
}

}  // namespace
}  // namespace zan::model
