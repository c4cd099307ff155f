// kvtool lzw: one raw LZW stream, as a block of an archive holds it, between standard input and
// standard output.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_writer.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/tool_io.h"

namespace {


void MessageToStderr(const char* message) { std::fputs(message, stderr); }

// Nothing reaches standard output until the whole input is encoded, so a failure leaves no partial
// stream behind.
int Encode(const kvtool::Args& args) {
  const auto Fail = [&](const std::string& message) { return args.Fail(message); };
  std::vector<uint8_t> input;
  std::string error;
  if (!kvtool::ReadStdin(&input, &error)) return Fail(error);
  if (input.size() > UINT32_MAX) return Fail("the input is larger than 4 GiB, more than a stream's 32-bit length holds");
  BFW_LzwEncoder* encoder = BFW_CreateEncoder();
  if (!encoder) return Fail("out of memory");
  std::vector<uint8_t> stream;
  size_t consumed = 0;
  const W_Result result = BFW_EncodeStream(encoder, input.data(), input.size(), input.size(), &stream, &consumed);
  BFW_DestroyEncoder(encoder);
  if (result != W_OK) return Fail("out of memory");
  // The encoder can succeed and still stop early when its dictionary fills, so success alone does
  // not mean that all the input is in the stream.
  if (consumed < input.size())
    return Fail(kvtool::Join("the input is too large for one stream: its dictionary is full after ", std::to_string(consumed),
                             " of ", std::to_string(input.size()), " bytes (archives cut files into blocks)"));
  if (!kvtool::WriteStdout(stream.data(), stream.size())) return Fail("cannot write standard output");
  return 0;
}

// The caller must give the exact size, since it sets the output buffer and is checked again after
// decoding. Data is written only when the stream fills that buffer exactly.
int Decode(const kvtool::Args& args) {
  const auto Fail = [&](const std::string& message) { return args.Fail(message); };
  if (!args.Has("--size")) return args.UsageError("--size N is needed: the stream does not say how long its data is");
  uint64_t wanted = 0;
  if (!args.Number("--size", UINT32_MAX, &wanted)) return kvtool::kExitUsage;
  const auto size = static_cast<uint32_t>(wanted);
  std::vector<uint8_t> stream;
  std::string error;
  if (!kvtool::ReadStdin(&stream, &error)) return Fail(error);
  if (stream.size() > UINT32_MAX) return Fail("the stream is larger than 4 GiB, more than a stream's 32-bit length holds");
  std::vector<uint8_t> output;
  // The size comes from the command line and may be close to 4 GiB, so a failed allocation is
  // reported as an ordinary error.
  try {
    output.resize(size);
  } catch (const std::bad_alloc&) {
    return Fail(kvtool::Join("cannot allocate ", std::to_string(size), " bytes"));
  }
  if (LZW_Init(nullptr) != W_OK) return Fail("out of memory");
  LZW_SetMessageHook(MessageToStderr);  // standard output carries the data
  // The decoder fills `output` in place, so the vector must keep its size until the decoder is
  // destroyed. The cast loses nothing, as the stream's length was checked above.
  LZW_Decoder* decoder = LZW_CreateDecoder(output.data(), size, stream.data(), static_cast<uint32_t>(stream.size()));
  // From here on failures are stored and not returned, so that the hook is reset and LZW_Exit runs
  // on every path.
  int status = 0;
  if (!decoder) {
    status = Fail("out of memory");
  } else {
    const bool ok = LZW_Decode(decoder);
    // Read before the decoder is destroyed, for the check below: with --size 100, a stream that
    // decodes cleanly to 80 bytes is refused.
    const uint32_t produced = LZW_GetProduced(decoder);
    LZW_DestroyDecoder(decoder);
    if (!ok)
      status = Fail(kvtool::Join("the stream is damaged or does not fit ", std::to_string(size), " bytes"));
    else if (produced != size)
      status = Fail(
          kvtool::Join("the stream expands to ", std::to_string(produced), " bytes, not ", std::to_string(size)));
    else if (!kvtool::WriteStdout(output.data(), output.size()))
      status = Fail("cannot write standard output");
  }
  LZW_SetMessageHook(nullptr);
  LZW_Exit();
  return status;
}

const kvtool::Option kDecodeOptions[] = {
    {"--size", "N", "The number of bytes the stream expands to (a block's stored size); a stream that gives another "
                    "number is refused."},
};

const kvtool::Command kCommands[] = {
    {"lzw", "encode", "",
     "Encodes standard input into one raw LZW stream, as a block of an archive holds it, on standard output.", {}, 0,
     0, Encode},
    {"lzw", "decode", "",
     "Decodes one raw LZW stream from standard input with the setup program's decoder, the data on standard output.",
     kDecodeOptions, 0, 0, Decode},
};

}  // namespace

std::span<const kvtool::Command> KvTool_LzwCommands() { return kCommands; }
