// Block chains encoded on several threads. Where a block starts depends on how much the blocks
// before it consumed, and an LZW block consumes its whole limit unless its dictionary fills first
// (a zstd block always does).
// So every block is encoded at the place it starts if all blocks before it are full, all at
// once; the blocks are then taken in order while each starts where the one before it ended.
// The first block that does not (its predecessor ended early) and those after it are encoded
// again from where the chain really stands: by one thread straight through, the rest of that
// chain being one task beside the others' blocks, since data whose blocks end early (it does not
// compress) would miss again at every guess. A stream depends only on its input, its start and
// the limit, so the chains are exactly the ones one thread makes.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "bigfile/bf_crc.h"
#include "bigfile/writer/bf_writer.h"

namespace {

struct Task {
  size_t input;
  size_t start;  // where the block starts if it is used, or where the input's CRC is taken
  bool crc;
  std::vector<uint8_t> stream;  // for the rest of a chain: its blocks, headers and all
  size_t consumed = 0;
  bool rest = false;  // the chain from `start` to the input's end
};

// Runs the tasks on `threads` threads: the caller's with its encoder, the others with encoders
// of their own. The first failure stops the work and is returned.
W_Result iRunTasks(std::vector<Task>& tasks, const BFW_Input* inputs, uint32_t blockLimit, unsigned threads,
                   BFW_BlockEncoder* callerEncoder, uint32_t* crcs) {
  std::atomic<size_t> next{0};
  std::atomic<W_Result> failure{W_OK};
  auto work = [&](BFW_BlockEncoder* given) {
    std::unique_ptr<BFW_BlockEncoder> own;
    BFW_BlockEncoder* encoder = given;
    // Streams are encoded into one buffer that keeps its pages, and copied out at their size:
    // a fresh worst-case buffer for every block costs more in page faults than the copy.
    std::vector<uint8_t> scratch;
    for (size_t i; failure.load() == W_OK && (i = next.fetch_add(1)) < tasks.size();) {
      Task& task = tasks[i];
      const BFW_Input& input = inputs[task.input];
      if (task.crc) {
        crcs[task.input] = BF_Crc32(0, input.data, input.size);
        continue;
      }
      if (!encoder) {
        own = callerEncoder->Another();
        encoder = own.get();
      }
      W_Result result = W_ERR_MEMORY;
      scratch.clear();
      if (encoder && task.rest) {
        result = BFW_EncodeBlocks(encoder, input.data + task.start, input.size - task.start, blockLimit, &scratch);
        task.consumed = input.size - task.start;
      } else if (encoder) {
        result = encoder->EncodeBlock(input.data + task.start, input.size - task.start, blockLimit, &scratch,
                                      &task.consumed);
      }
      if (result == W_OK) {
        try {
          task.stream.assign(scratch.begin(), scratch.end());
        } catch (const std::bad_alloc&) {
          result = W_ERR_MEMORY;
        }
      }
      if (result != W_OK) {
        W_Result none = W_OK;
        failure.compare_exchange_strong(none, result);
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < tasks.size(); ++t) {
    try {
      helpers.emplace_back(work, nullptr);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work(callerEncoder);
  for (std::thread& helper : helpers) helper.join();
  return failure.load();
}

// Appends one block (header and stream) to a chain.
W_Result iAppendBlock(std::vector<uint8_t>* chain, const Task& task) {
  uint8_t header[BF_BLOCK_HEADER_SIZE];
  BF_PutU32(header + 0, BF_BLOCK_MAGIC);
  BF_PutU32(header + 4, static_cast<uint32_t>(task.stream.size()));
  BF_PutU32(header + 8, static_cast<uint32_t>(task.consumed));
  try {
    chain->insert(chain->end(), header, header + sizeof header);
    chain->insert(chain->end(), task.stream.begin(), task.stream.end());
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  return W_OK;
}

// Runs `work(i)` for i in [0, count) on `threads` threads, the caller's among them.
template <typename Work>
void iRunEach(size_t count, unsigned threads, Work work) {
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < count; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  run();
  for (std::thread& helper : helpers) helper.join();
}

// Adds the blocks a round made for one input to its chain, in order, while each starts where the
// chain stands; the first that does not marks the input as missed. `first`..`last`: the input's
// tasks. The chain is sized once, so that its bytes are copied once.
W_Result iTakeRound(std::vector<Task>::const_iterator first, std::vector<Task>::const_iterator last,
                    std::vector<uint8_t>* chain, size_t* done, uint8_t* missed) {
  size_t bytes = chain->size(), at = *done;
  auto end = first;
  for (; end != last && end->start == at; ++end) {
    bytes += end->stream.size() + (end->rest ? 0 : BF_BLOCK_HEADER_SIZE);
    at += end->consumed;
  }
  if (end != last) *missed = 1;
  try {
    chain->reserve(bytes);
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  for (auto task = first; task != end; ++task) {
    if (task->rest) {
      chain->insert(chain->end(), task->stream.begin(), task->stream.end());
    } else if (const W_Result appended = iAppendBlock(chain, *task); appended != W_OK) {
      return appended;
    }
  }
  *done = at;
  return W_OK;
}

W_Result iEncodeChains(BFW_BlockEncoder* encoder, const BFW_Input* inputs, size_t count, uint32_t blockLimit,
                       unsigned threads, std::vector<uint8_t>* chains, uint32_t* crcs) {
  std::vector<size_t> done(count, 0);  // input bytes each chain holds so far
  std::vector<uint8_t> missed(count, 0);  // a guessed block of the input started wrong
  bool first = true;
  for (;;) {
    std::vector<Task> tasks;
    for (size_t i = 0; i < count; ++i) {
      if (first && crcs) tasks.push_back(Task{i, 0, true, {}});
      if (done[i] >= inputs[i].size) continue;
      if (missed[i]) {
        Task rest{i, done[i], false, {}};
        rest.rest = true;
        tasks.push_back(std::move(rest));
        continue;
      }
      for (size_t start = done[i]; start < inputs[i].size; start += blockLimit) {
        tasks.push_back(Task{i, start, false, {}});
        if (inputs[i].size - start <= blockLimit) break;
      }
    }
    first = false;
    if (tasks.empty()) return W_OK;
    // The rest of a chain takes longest: started first, it ends with the others.
    std::stable_partition(tasks.begin(), tasks.end(), [](const Task& task) { return task.rest; });
    const W_Result result = iRunTasks(tasks, inputs, blockLimit, threads, encoder, crcs);
    if (result != W_OK) return result;
    // Each input's blocks lie together, in order; the chains are put together on all threads,
    // where one thread copying every block held the others up.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const Task& task) { return task.crc; }), tasks.end());
    std::vector<size_t> starts;
    for (size_t t = 0; t < tasks.size(); ++t)
      if (t == 0 || tasks[t].input != tasks[t - 1].input) starts.push_back(t);
    starts.push_back(tasks.size());
    std::atomic<W_Result> failure{W_OK};
    iRunEach(starts.size() - 1, threads, [&](size_t k) {
      const size_t input = tasks[starts[k]].input;
      const W_Result taken = iTakeRound(tasks.begin() + starts[k], tasks.begin() + starts[k + 1], &chains[input],
                                        &done[input], &missed[input]);
      if (taken != W_OK) failure.store(taken);
    });
    if (failure.load() != W_OK) return failure.load();
  }
}

}  // namespace

W_Result BFW_EncodeChains(BFW_LzwEncoder* encoder, const BFW_Input* inputs, size_t count, uint32_t blockLimit,
                          unsigned threads, std::vector<uint8_t>* chains, uint32_t* crcs) {
  if (!encoder) return W_ERR_PARAM;
  const std::unique_ptr<BFW_BlockEncoder> blocks = BFW_MakeLzwBlockEncoder(encoder);
  return blocks ? BFW_EncodeChains(blocks.get(), inputs, count, blockLimit, threads, chains, crcs) : W_ERR_MEMORY;
}

W_Result BFW_EncodeChains(BFW_BlockEncoder* encoder, const BFW_Input* inputs, size_t count, uint32_t blockLimit,
                          unsigned threads, std::vector<uint8_t>* chains, uint32_t* crcs) {
  if (!encoder || (count > 0 && (!inputs || !chains)) || blockLimit == 0) return W_ERR_PARAM;
  for (size_t i = 0; i < count; ++i)
    if (inputs[i].size > 0 && !inputs[i].data) return W_ERR_PARAM;
  try {
    if (threads > 1) return iEncodeChains(encoder, inputs, count, blockLimit, threads, chains, crcs);
    // One thread encodes each chain straight through, nothing ahead of where it stands.
    for (size_t i = 0; i < count; ++i) {
      if (crcs) crcs[i] = BF_Crc32(0, inputs[i].data, inputs[i].size);
      const W_Result result = BFW_EncodeBlocks(encoder, inputs[i].data, inputs[i].size, blockLimit, &chains[i]);
      if (result != W_OK) return result;
    }
    return W_OK;
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
}
