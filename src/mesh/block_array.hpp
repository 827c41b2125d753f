#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvel::mesh {

// An append-only array in blocks that double in size: appending never moves
// what is already stored (no reallocation copies), there are few
// allocations, and the memory allocated stays within twice what is used.
// Block k holds the elements from first_block * (2^k - 1) on.
template <typename T, std::size_t FirstBlock = 1024>
class BlockArray {
    static_assert(std::has_single_bit(FirstBlock), "the first block size must be a power of two");

public:
    void push_back(const T& value) {
        if (tail_room_ == 0) {
            const std::size_t size = FirstBlock << blocks_.size();
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(size));
            tail_ = blocks_.back().get();
            tail_room_ = size;
        }
        *tail_++ = value;
        --tail_room_;
        ++size_;
    }

    [[nodiscard]] const T& operator[](std::size_t index) const noexcept {
        const std::size_t block = std::bit_width(index / FirstBlock + 1) - 1;
        return blocks_[block][index - FirstBlock * ((std::size_t{1} << block) - 1)];
    }

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    T* tail_ = nullptr;
    std::size_t tail_room_ = 0;
    std::size_t size_ = 0;
};

} // namespace orvel::mesh
