// Saves that fail tell the user why, in the system's words, and leave no file half written: every
// kind of save (an image in each format, Save As, the raw export, stacks, volumes, the whole text
// files of tables, logs and plots, streamed files, the simulation's work, print and amplitude
// files, the tilt series' MRC stack, the peak model's structure file, the lattice analysis'
// output files and a script's File object), on a disk that fills up while it is written, on a read-only file system
// and over a file its owner made read-only. The errors are injected at the file layer every save goes through (the
// tests run as a user whom no folder refuses).

#include "app/FileSaving.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "latticeimage/NVSession.h"
#include "multislice/CalculationRecords.h"
#include "multislice/StoredAmplitudesFile.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"
#include "platform/FileReplace.h"
#include "propagation/TBigBangObject.h"
#include "script/ScriptRun.h"
#include "tests/latticeimage/LatticeTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TImage Ramp() {
  std::vector<float> values(6 * 4);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i) * 10.5f;
  return TImage(6, 4, values.data());
}

struct TSave {
  const char* kind;
  const char* file;  // the name the save writes
  std::function<bool(const fs::path&)> save;
  bool logged = false;  // the failure goes to the log rather than to a message
  bool inPlace = false;  // writes the file itself, which a full disk leaves as it was made
};

// A script that makes its File `f` with `opening`, writes "new" to it and closes it, in the
// file's folder; true when it ran to its end with the file written.
bool RunScriptFile(const fs::path& file, const std::string& opening) {
  qrvs::script::SetScriptWorkingFolder(file.parent_path());
  const int status = qrvs::script::ExecuteScript("file f\n" + opening + "f.write(\"new\")\nf.close()\n");
  return status == 1 && Contents(file) == "new";
}

// A simulation of a bare 8 × 8 cell whose work files go beside `file`.
std::unique_ptr<TSimulation> BareSimulation(const fs::path& file) {
  auto sim = std::make_unique<TSimulation>(BareSpecimen(8, 8, 2, 90, 1.0f), MicroscopeAt(200), file.parent_path() / "si.at");
  sim->mNx = sim->mNy = 8;
  return sim;
}

// The tilt series of the silicon test cell as one MRC stack of amplitudes at 0° and 10°, its
// work files beside `file`.
bool TiltSeriesStack(const fs::path& file) {
  TTemporaryFolder unused;
  auto sim = SmallSiliconSimulation(unused, false);
  sim->SetFileSpec(file.parent_path() / "si.at");
  TTiltSeriesRecord record;
  record.outputKind = 2;
  record.startAngle = 0, record.endAngle = 10, record.stepAngle = 10;
  record.sliceCount = 1;
  record.fileBase = "tilt";
  record.scale = 1;
  record.outputDataType = 7;
  record.oneMRCFile = 1;
  TTiltSeriesResult result;
  return sim->CalculateTiltSeries(record, result);
}

// "new" written to the lattice analysis' output "ell.dat" of an image named "lattice".
bool LatticeOutput(const fs::path& file) {
  TImage image = Ramp();
  image.SetName("lattice");
  TRecordingCanvas canvas;
  NVSession session(image, canvas, file.parent_path());
  {
    TOutputFile out = session.CreateOutput("ell.dat");
    if (!out) return false;
    std::fputs("new", out.get());
  }
  return Contents(file) == "new";
}

TEST(SaveFailuresTest, EveryKindOfSaveSaysWhyAndLeavesTheOldFile) {
  const fs::path dir = fs::temp_directory_path() / ("qrvs_save_failures_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto write = [](PrintFileType format) {
    return [format](const fs::path& file) {
      TImageEncoding how;
      how.rescale = format == PrintFileType::kTiff8 || format == PrintFileType::kTiff16;
      return WriteImageFile(Ramp(), file, format, how);
    };
  };
  const std::vector<TSave> saves = {
      {"text", "a.txt", write(PrintFileType::kText)},
      {"raw binary", "a.bin", write(PrintFileType::kRawBinary)},
      {"8-bit TIFF", "a.tif", write(PrintFileType::kTiff8)},
      {"16-bit TIFF", "a.tif", write(PrintFileType::kTiff16)},
      {"float TIFF", "a.tif", write(PrintFileType::kTiffFloat)},
      {"MAL", "a.dat", write(PrintFileType::kMAL)},
      {"MRC", "a.mrc", write(PrintFileType::kMRC)},
      {"Save As", "a.tif",
       [](const fs::path& file) {
         TImage image = Ramp();
         return DoSaveAs(image, file, PrintFileType::kTiffFloat);
       }},
      {"raw export", "a.raw",
       [](const fs::path& file) { return ExportRawImage(Ramp(), file, ImageDataType::kSigned16, false); }},
      {"stack", "s.mrc",
       [](const fs::path& file) {
         TImageStack stack;
         for (int k = 0; k < 2; ++k) stack.AddImage(std::make_unique<TImage>(Ramp()));
         return stack.Save(file);
       }},
      {"volume", "v.mrc", [](const fs::path& file) { return TImage3D(4, 3, 2).Save(file); }},
      {"text file", "t.txt",
       [](const fs::path& file) { return SaveWholeFile(file, "x\ty\n", "Unable to write t.txt"); }},
      {"streamed file", "s.txt",
       [](const fs::path& file) {
         std::FILE* stream = OpenSavedStream(file, "w", "Unable to write s.txt");
         if (stream == nullptr) return false;
         std::fputs("new", stream);
         return FinishSavedStream(stream, file, "Unable to write s.txt");
       }},
      {"work file", "si.iout",
       [](const fs::path& file) {
         auto sim = BareSimulation(file);
         sim->mImage = std::make_unique<TArray>(8, 8, kRealArray);
         return sim->OpenImageFile(FileCode::kWrite) && sim->StoreImage() && sim->CloseImageFile();
       }},
      {"print file", "si.i_prnt",
       [](const fs::path& file) {
         auto sim = BareSimulation(file);
         sim->OpenImagePrintFile();
         if (gPrintFile != nullptr) std::fputs("new", gPrintFile);
         TSimulation::ClosePrintFile();
         return Contents(file) == "new";
       }},
      {"stored amplitudes", "a.aout",
       [](const fs::path& file) {
         TStoredAmplitudes record;
         record.title = "a";
         return WriteStoredAmplitudesFile(file, record);
       }},
      {"tilt series stack", "tilt.mrc", TiltSeriesStack},
      {"peak model", "Peaks.at", [](const fs::path& file) { return TBigBangObject(1, 4, 4, 4).Save(file); }},
      {"lattice analysis output", "lattice_ell.dat", LatticeOutput, true},
      // A script's File writes in place: a file it cannot open is left as it was; on a full disk
      // it holds what create left (nothing) and the write that failed says so.
      {"script File create", "f.txt", [](const fs::path& file) { return RunScriptFile(file, "f.create(\"f.txt\")\n"); },
       false, true},
      {"script File open", "f.txt",
       [](const fs::path& file) { return RunScriptFile(file, "f.create(\"f.txt\")\nf.close()\nf.open()\n"); }, false,
       true},
  };
  struct TFault {
    int error;
    const char* reason;
  };
  // Error 0: the old file is made read-only by its owner (0444), which even root's saves keep.
  for (const TFault fault : {TFault{ENOSPC, "the disk is full"}, TFault{EROFS, "read-only file system"},
                             TFault{0, "the file is locked (read-only)"}}) {
    for (const TSave& save : saves) {
      SCOPED_TRACE(std::string(save.kind) + ": " + fault.reason);
      const fs::path file = dir / save.file;
      {
        std::ofstream(file, std::ios::binary) << "old";
      }
      if (fault.error == 0) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      qrvs::test_support::CapturedMessages captured;
      platform::InjectFileErrorForTests(fault.error);
      const bool saved = save.save(file);
      platform::InjectFileErrorForTests(0);
      EXPECT_FALSE(saved);
      if (save.logged) {
        EXPECT_EQ(captured.messages.size(), 0u) << captured.AllMessages();
        EXPECT_NE(captured.reported.find(fault.reason), std::string::npos) << captured.reported;
      } else {
        ASSERT_EQ(captured.messages.size(), 1u) << captured.AllMessages();
        EXPECT_NE(captured.messages[0].find(fault.reason), std::string::npos) << captured.messages[0];
        // A file made and then not written is not said to be one that could not be opened.
        if (fault.error == ENOSPC) {
          EXPECT_EQ(captured.messages[0].find("nable to open"), std::string::npos);
        }
      }
      EXPECT_EQ(Contents(file), save.inPlace && fault.error == ENOSPC ? "" : "old");
      // Nothing but the old file: no temporary, no part of the new one.
      std::vector<fs::path> left;
      for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
      EXPECT_EQ(left, std::vector<fs::path>{save.file});
      fs::remove(file);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
