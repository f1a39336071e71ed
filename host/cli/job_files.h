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

// What a Slurm job asks of the cluster, each written as an #SBATCH line.
struct SlurmRequests {
    std::string time, partition, account, qos, mem, gres, dependency, mailUser, mailType;
    int cpusPerTask = 0; // 0: from -j and the chunk (taskCpus)
    int throttle = 0;    // tasks running at once; 0: no limit
    bool exclusive = false;
    bool requeue = true;
    std::vector<std::string> extra; // --sbatch-arg, one line each, array only
};

// The requests that take a value, in the order of their #SBATCH lines: the
// option's name (without "--"), where it is kept, and whether the final
// step asks for it too (where it may run and who hears of the end; the
// others are for rendering).
struct SlurmRequestField {
    const char *option;
    std::string SlurmRequests::*value;
    bool finalStep;
};
inline constexpr SlurmRequestField slurmRequestFields[] = {
    {"time", &SlurmRequests::time, false},
    {"partition", &SlurmRequests::partition, true},
    {"account", &SlurmRequests::account, true},
    {"qos", &SlurmRequests::qos, true},
    {"mem", &SlurmRequests::mem, false},
    {"gres", &SlurmRequests::gres, false},
    {"dependency", &SlurmRequests::dependency, false},
    {"mail-user", &SlurmRequests::mailUser, true},
    {"mail-type", &SlurmRequests::mailType, true},
};

struct FarmJob {
    std::string name;                       // the job's name: letters, digits, '.', '_', '-'
    std::string host;                       // absolute path of tintaro-host
    std::string module;                     // absolute path of the shader module
    std::string scene;                      // absolute path of the scene; empty: the built-in demo
    std::string output;                     // absolute output pattern with one %d field
    std::string framesFolder;               // absolute folder of the frames ('%%' read as '%')
    std::string outputName;                 // output below framesFolder, as pattern text
    std::string logFolder;                  // absolute folder for the engine's logs
    std::vector<int> frames;                // ascending, each once
    int chunk = 1;                          // frames per task
    int jobs = 1;                           // worker processes (and CPUs) per task
    bool resume = false;                    // every task skips frames already whole
    std::vector<std::string> renderOptions; // the other options of every task's render
    std::string size = "640x480";           // WxH, for the manifest's check of the pictures
    SlurmRequests slurm;
};

// Slurm's default MaxArraySize is 1001: an array of more tasks is refused at submission.
inline constexpr int maxArrayTasks = 1000;
// One hosted Open Job Description farm's cap on a chunk's frames.
inline constexpr int maxOpenjdChunk = 150;
// The template schema's limits.
inline constexpr std::size_t maxOpenjdName = 128, maxOpenjdDescription = 2048;

// Whether c may stand in a job's name.
bool isJobNameChar(char c);

// The frames of each task: contiguous runs of job.chunk frames of the list.
std::vector<std::vector<int>> chunksOf(const FarmJob &job);

// The CPUs each task asks for: --cpus-per-task, else the lesser of -j and a
// chunk's frames; a one-frame chunk keeps -j, as its frame is split into tiles.
int taskCpus(const FarmJob &job);

// Whether job can be written as a job file: a name, frames, and paths with
// no control character (a line break would end a script line) nor '{{' (a
// template's field).
Result<void> checkJob(const FarmJob &job);
// And as a Slurm job array: a log folder and requests that #SBATCH lines
// can hold, and at most maxArrayTasks tasks.
Result<void> checkSlurmJob(const FarmJob &job);
// And as an Open Job Description template: a chunk, name and description
// within the schema's limits, and a frames' folder a PATH parameter can give.
Result<void> checkOpenjdJob(const FarmJob &job);

// "4G", "500M", "2048" (MiB, Slurm's default unit) in MiB; 0 for anything else.
long long memoryMiB(std::string_view text);

// text as one word for a POSIX shell: as it is when it holds nothing a
// shell reads specially, else in single quotes.
std::string shellQuoted(std::string_view text);

// The render command of one task, frames given as framesArgument and
// workers as jobsArgument (empty: job.jobs, left out when 1).
std::vector<std::string> renderCommand(const FarmJob &job, const std::string &framesArgument,
                                       const std::string &jobsArgument = "");
// The command that checks every frame is written whole and writes the manifest at path.
std::vector<std::string> manifestCommand(const FarmJob &job, const std::string &path);
// Where the manifest goes: beside the frames, named after the job.
std::string manifestPath(const FarmJob &job);
// The lock of the frames' pattern, beside the manifest: the live job's ids.
std::string lockPath(const FarmJob &job);
// The log of the task rendering chunk, without its extension (.out, .err).
std::string taskLogStem(const FarmJob &job, const std::vector<int> &chunk);

// The batch script for sbatch: a job array, one task per chunk, each task
// finding its frames from SLURM_ARRAY_TASK_ID; run as `sh SCRIPT submit`
// it submits the array and its final step.
std::string slurmBatchScript(const FarmJob &job);
// The sbatch arguments of the final step, run once every task has succeeded.
std::vector<std::string> slurmManifestArguments(const FarmJob &job, const std::string &arrayId);

// The job as an Open Job Description template (JSON, jobtemplate-2023-09):
// parameters for the frames, the chunk and the paths, a step over chunks
// of the frames and a final step writing the manifest.
std::string openjdTemplate(const FarmJob &job);

} // namespace tintaro::host
