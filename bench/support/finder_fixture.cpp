/*
 * Sets up an extension object on a synthetic account: the variants are written first, variant 0
 * and the selection put in place, and only then is the object made, so it starts on a complete
 * home.
 */
#include "support/finder_fixture.h"

#include "support/state_texts.h"

namespace ov::bench {

FinderFixture::FinderFixture(const synth::Shape& shape, std::uint32_t variants)
    : account_(shape), variants_(variants) {
  use();
  for (std::uint32_t variant = 0; variant < variants_; ++variant) {
    home_.keep(variant, stateText(account_, variant));
  }
  home_.install(0);
  controller_.selection = std::vector<platform::FileUrl>{selectedUrl()};
  finder_ = std::make_unique<FinderSync>();
}

FinderFixture::~FinderFixture() {
  // Another fixture may have moved HOME since; the object ends under its own home, while the fakes
  // are still installed.
  use();
  finder_.reset();
}

void FinderFixture::showFolders() {
  for (const auto& folder : account_.shownFolders()) {
    finder_->beginObservingDirectory(platform::FileUrl::fromPath(folder, true));
  }
  center_.posted.clear();
}

void FinderFixture::nextVariant() {
  // Wraps round: two variants give 0, 1, 0. The count must not be zero.
  current_ = (current_ + 1) % variants_;
  home_.install(current_);
}

platform::FileUrl FinderFixture::selectedUrl() const {
  return platform::FileUrl::fromPath(account_.selectedFile());
}

}  // namespace ov::bench
