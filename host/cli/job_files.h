// A render split into tasks for a job engine: what every task runs, and the
// job files written for Slurm (a batch script of a job array) and for Open
// Job Description (a job template). The files are text made here only;
// nothing is submitted or run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

struct FarmJob {
    std::string name;                       // the job's name: letters, digits, '.', '_', '-'
    std::string host;                       // absolute path of tintaro-host
    std::string module;                     // absolute path of the shader module
    std::string scene;                      // absolute path of the scene; empty: the built-in demo
    std::string output;                     // absolute output pattern with one %d field
    std::string logFolder;                  // absolute folder for the engine's logs (the frames')
    std::vector<int> frames;                // ascending, each once
    int chunk = 1;                          // frames per task
    int jobs = 1;                           // worker processes (and CPUs) per task
    std::vector<std::string> renderOptions; // the other options of every task's render
    std::string size = "640x480";           // WxH, for the manifest's check of the pictures
};

// Slurm's default MaxArraySize is 1001: an array of more tasks is refused at submission.
inline constexpr int maxArrayTasks = 1000;

// Whether c may stand in a job's name.
bool isJobNameChar(char c);

// The frames of each task: contiguous runs of job.chunk frames of the list.
std::vector<std::vector<int>> chunksOf(const FarmJob &job);

// Whether job can be written as a job file: a name, frames, and paths with
// no control character (a line break would end a script line) nor '{{' (a
// template's field).
Result<void> checkJob(const FarmJob &job);
// And as a Slurm job array: a log folder that an #SBATCH line can hold, and
// at most maxArrayTasks tasks.
Result<void> checkSlurmJob(const FarmJob &job);

// text as one word for a POSIX shell: as it is when it holds nothing a
// shell reads specially, else in single quotes.
std::string shellQuoted(std::string_view text);

// The render command of one task, frames given as framesArgument.
std::vector<std::string> renderCommand(const FarmJob &job, const std::string &framesArgument);
// The command that checks every frame is written whole and writes the manifest at path.
std::vector<std::string> manifestCommand(const FarmJob &job, const std::string &path);
// Where the manifest goes: beside the frames, named after the job.
std::string manifestPath(const FarmJob &job);

// The batch script for sbatch: a job array, one task per chunk, each task
// finding its frames from SLURM_ARRAY_TASK_ID.
std::string slurmBatchScript(const FarmJob &job);
// The sbatch arguments of the final step, run once every task has succeeded.
std::vector<std::string> slurmManifestArguments(const FarmJob &job, const std::string &arrayId);

// The job as an Open Job Description template (JSON, jobtemplate-2023-09):
// a Frames parameter in the range syntax and one step over chunks of it.
// A path of the command that is not UTF-8 is refused.
Result<std::string> openjdTemplate(const FarmJob &job);

} // namespace tintaro::host
