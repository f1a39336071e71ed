// tintaro-host job: a render split into tasks for a job engine. slurm
// writes (and submits) a batch script of a job array, openjd a job
// template, and manifest is the final step that checks every frame.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/default_module.h"
#include "host/cli/job_files.h"
#include "host/cli/output_pattern.h"
#include "host/cli/render_options.h"
#include "host/files/atomic_file.h"
#include "host/files/input_file.h"
#include "host/files/sha256.h"
#include "host/image/png_check.h"
#include "host/process/child.h"
#include "host/process/pipe.h"
#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

// The default of 10 frames per task is spelled out in this text and has to change along with
// defaultChunk.
constexpr const char *jobUsage =
    "usage: tintaro-host job slurm SCENE.json --frames LIST -o PATTERN [options]\n"
    "       tintaro-host job openjd SCENE.json --frames LIST -o PATTERN [options]\n"
    "       tintaro-host job manifest --frames LIST -o PATTERN --size WxH --manifest FILE\n"
    "       tintaro-host job verify MANIFEST\n"
    "\n"
    "slurm prints a batch script for sbatch: a job array of one task per chunk of\n"
    "frames, each running tintaro-host render with the absolute paths of this\n"
    "command, the module and the scene, on the cores Slurm gives the task. Each\n"
    "task appends to its logs (NAME_fFIRST-LAST.out and .err in the log folder)\n"
    "under a header per attempt; a requeued task keeps the frames already\n"
    "written. A final step, run once every task has succeeded, checks every\n"
    "frame and writes NAME.manifest beside the frames; 'sh SCRIPT submit'\n"
    "submits the array and that step.\n"
    "openjd prints the same job as an Open Job Description template (JSON), with\n"
    "the paths as parameters and the manifest as a second step.\n"
    "manifest checks that every frame is a whole picture and lists each with\n"
    "its bytes, size and SHA-256 in FILE; verify checks the frames against it.\n"
    "\n"
    "Options:\n"
    "  --frames LIST      N, A-B or A-B:S joined by commas (1-100:2,150)\n"
    "  -o, --output PAT   the frames, a pattern with one %d field (out_%04d.png)\n"
    "  --chunk N          frames per task (default 10; openjd: 1 to 150)\n"
    "  --name NAME        the job's name (default: the scene file's, without .json)\n"
    "  --script FILE      slurm: write the batch script to FILE, not stdout\n"
    "  --template FILE    openjd: write the template to FILE, not stdout\n"
    "  --submit           slurm: submit the array and the final step with sbatch,\n"
    "                     and print the array's job id\n"
    "  --force            slurm: submit even while a job on the pattern is queued\n"
    "  --logs DIR         slurm: the tasks' logs (default NAME.logs beside the frames)\n"
    "  --size, --samples, -j, --module, --resume\n"
    "                     as for render, passed to every task\n"
    "  -h, --help         this text\n"
    "\n"
    "Slurm requests, each an #SBATCH line of the array:\n"
    "  --time T, --partition P, --account A, --qos Q, --gres G, --dependency D,\n"
    "  --mail-user U, --mail-type T, --exclusive\n"
    "                     as for sbatch (partition, account, qos and mail also for\n"
    "                     the final step)\n"
    "  --mem M            memory per task, as for sbatch (openjd: a host requirement)\n"
    "  --cpus-per-task N  cores per task (default: the lesser of -j and --chunk;\n"
    "                     -j for one-frame tasks, which split the frame into tiles)\n"
    "  --throttle N       at most N tasks running at once\n"
    "  --no-requeue       let Slurm not rerun a task after a node failure\n"
    "                     (--requeue, the default, lets it)\n"
    "  --sbatch-arg ARG   any other sbatch option, one #SBATCH line (repeatable)\n"
    "\n"
    "The module, the scene and the frames' folder must be on storage every node\n"
    "sees at the same path (docs/farm.md).\n"
    "\n"
    "Exit codes: 0 done, 1 a failed write or submission, a job still running on\n"
    "the pattern, missing or bad frames, 2 bad arguments, scene or manifest.\n";

// Each row is a long name, a short letter or 0, and whether a value follows. An option listed here
// without a branch of its own in parseJobArguments is handed on to the render's parser.
constexpr OptionDef jobOptionDefs[] = {
    {"help", 'h', false},       {"resume", 0, false},    {"submit", 0, false},
    {"output", 'o', true},      {"module", 0, true},     {"frames", 0, true},
    {"size", 0, true},          {"samples", 0, true},    {"jobs", 'j', true},
    {"chunk", 0, true},         {"name", 0, true},       {"script", 0, true},
    {"template", 0, true},      {"manifest", 0, true},   {"force", 0, false},
    {"logs", 0, true},          {"time", 0, true},       {"partition", 0, true},
    {"account", 0, true},       {"qos", 0, true},        {"mem", 0, true},
    {"cpus-per-task", 0, true}, {"gres", 0, true},       {"exclusive", 0, false},
    {"dependency", 0, true},    {"throttle", 0, true},   {"mail-user", 0, true},
    {"mail-type", 0, true},     {"sbatch-arg", 0, true}, {"requeue", 0, false},
    {"no-requeue", 0, false},
};

// Frames per task when none is given: few enough tasks for a queue, and the
// module's loading spread over several frames.
constexpr int defaultChunk = 10;
// The upper limits that boundedNumber enforces for --chunk and, below, for --cpus-per-task.
constexpr int maxChunk = 1000000;
constexpr int maxCpusPerTask = 1024;
// A manifest is one short line a frame; a frame at most a 16384-square PNG.
constexpr std::uintmax_t maxManifestBytes = std::uintmax_t{64} << 20;
// This is 2147483648 bytes: a 16384-square picture has 268435456 pixels, which leaves 8 bytes for
// each. The uintmax_t operand keeps the shift from overflowing an int.
constexpr std::uintmax_t maxFrameBytes = std::uintmax_t{2} << 30;

// What the command line gave for slurm, openjd and manifest alike; runJob refuses afterwards what
// does not belong to the verb. Options shared with the render command end up in render, already
// checked by its parser.
struct JobArguments {
    RenderOptions render;
    int chunk = defaultChunk;
    std::string name, script, templateFile, manifest, logs;
    SlurmRequests slurm;
    std::vector<std::string> slurmOnly; // the Slurm options given, for refusing them elsewhere
    bool submit = false, help = false, force = false;
    // The render options carry values even for what was not given, so these flags are what tells
    // an explicit --frames, -o or --size from a default.
    bool framesGiven = false, outputGiven = false, sizeGiven = false;
};

// Prints the error under the verb's name and hands code back, for use in a return statement.
// Callers pass 2 for bad arguments, scene or manifest and 1 for work that failed.
int fail(const char *verb, int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host job %s: %s\n", verb, describe(error).c_str());
    return code;
}

// Where the request option that takes a value is kept; nullptr for another option.
std::string *requestValue(SlurmRequests &r, std::string_view option) {
    // The table pairs an option's name with a member of SlurmRequests, so a new row is stored, and
    // refused outside slurm, without another branch in parseJobArguments; it still needs its row
    // in jobOptionDefs. The pointer returned leads into r and lives no longer than r does.
    for (const SlurmRequestField &field : slurmRequestFields)
        if (field.option == option) return &(r.*field.value);
    return nullptr;
}

// Zero is refused along with text that is not a number: --throttle 0 is an error and does not mean
// "no limit". The message names the option and its range, so callers pass it on unchanged.
Result<int> boundedNumber(const Argument &arg, int most) {
    int n = 0;
    if (!parseDigits(arg.value, 7, n) || n < 1 || n > most)
        return failure("--" + std::string(arg.option) + " takes a whole number from 1 to " +
                       std::to_string(most) + ", got '" + arg.value + "'");
    return n;
}

// Sorts the arguments three ways: Slurm requests into job.slurm, the job's own options into job,
// and the rest into renderArgs for parseRenderOptions. A repeated option keeps its last value,
// except --sbatch-arg, which collects them all. Whether an option fits the verb is not decided
// here, since the verb is not known to this function.
Result<JobArguments> parseJobArguments(std::span<const std::string_view> args) {
    const Result<std::vector<Argument>> split = splitArguments(args, jobOptionDefs);
    if (!split) return split.error();
    JobArguments job;
    // The render's own options are checked by the render's own parser.
    std::vector<std::string> renderArgs;
    for (const Argument &arg : *split) {
        const std::string_view option = arg.option;
        // The request table is asked first, and what it matches is stored as given, without a
        // check of the value.
        if (std::string *value = requestValue(job.slurm, option)) {
            *value = arg.value;
        } else if (option == "cpus-per-task" || option == "throttle") {
            const Result<int> n =
                boundedNumber(arg, option == "throttle" ? maxArrayTasks : maxCpusPerTask);
            if (!n) return n.error();
            (option == "throttle" ? job.slurm.throttle : job.slurm.cpusPerTask) = *n;
        } else if (option == "exclusive") {
            job.slurm.exclusive = true;
        } else if (option == "requeue" || option == "no-requeue") {
            // The two options write one flag, so the later of them on the command line decides.
            job.slurm.requeue = option == "requeue";
        } else if (option == "sbatch-arg") {
            job.slurm.extra.push_back(arg.value);
        } else if (option == "logs") {
            job.logs = arg.value;
        } else if (option == "force") {
            job.force = true;
        } else if (option == "help") {
            job.help = true;
        } else if (option == "submit") {
            job.submit = true;
        } else if (option == "chunk") {
            const Result<int> n = boundedNumber(arg, maxChunk);
            if (!n) return n.error();
            job.chunk = *n;
        } else if (option == "name") {
            job.name = arg.value;
        } else if (option == "script") {
            job.script = arg.value;
        } else if (option == "template") {
            job.templateFile = arg.value;
        } else if (option == "manifest") {
            job.manifest = arg.value;
        } else if (option.empty()) {
            // An argument without an option name is an operand, such as the scene; the render's
            // parser judges how many there may be.
            renderArgs.push_back(arg.value);
        } else {
            job.framesGiven = job.framesGiven || option == "frames";
            job.outputGiven = job.outputGiven || option == "output";
            job.sizeGiven = job.sizeGiven || option == "size";
            // Rebuilt as one word, so "-o out.png" becomes "--output=out.png" and a value that
            // starts with '-' cannot be taken for another option.
            renderArgs.push_back("--" + std::string(option) + "=" + arg.value);
            // --resume takes no value, so the "--resume=" just built from its empty one is
            // replaced.
            if (option == "resume") renderArgs.back() = "--resume";
        }
        // Records the options that runJob refuses for other verbs. --mem is in the request table
        // too but is left out, because openjd also takes it; runJob checks it separately.
        if (option != "mem" &&
            (requestValue(job.slurm, option) != nullptr || option == "cpus-per-task" ||
             option == "throttle" || option == "exclusive" || option == "requeue" ||
             option == "no-requeue" || option == "sbatch-arg" || option == "logs" ||
             option == "force"))
            job.slurmOnly.push_back("--" + std::string(option));
    }
    // The views point into the strings of renderArgs, so they are made only once the loop is done:
    // a push_back that moved the strings would leave earlier views dangling.
    const std::vector<std::string_view> views(renderArgs.begin(), renderArgs.end());
    Result<RenderOptions> render = parseRenderOptions(views);
    if (!render) return render.error();
    job.render = std::move(*render);
    return job;
}

// Makes a path independent of the folder a task starts in. Normalising works on the text alone,
// without resolving links: in /work, "../x/./s.json" becomes "/x/s.json". If the working folder
// cannot be read, the path comes back as it was given.
std::string absolute(const std::string &path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// An output pattern made absolute: the working folder put in front is path
// text, not pattern text, so a '%' in it is doubled.
std::string absolutePattern(const std::string &pattern) {
    // An absolute pattern is pattern text throughout, so its '%' signs are kept as they stand;
    // only the working folder below needs doubling.
    if (!pattern.empty() && pattern[0] == '/')
        return std::filesystem::path(pattern).lexically_normal().string();
    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();
    if (error) return pattern;
    std::string escaped;
    // In the folder /r/50% the pattern out_%04d.png becomes /r/50%%/out_%04d.png. Without the
    // doubling, the folder's '%' would be read as the start of a field.
    for (const char c : cwd)
        escaped.append(c == '%' ? 2 : 1, c);
    return std::filesystem::path(escaped + "/" + pattern).lexically_normal().string();
}

// The link names the program's real file, by whatever relative name it was started, so that tasks
// on other nodes run the same path. Where /proc cannot be read, the bare name is left for PATH to
// find.
std::string runningExecutable() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("tintaro-host") : self.string();
}

// Splits an absolute pattern at the last '/' before its field: the frames'
// folder (as a path, '%%' read as '%') and the pattern below it.
void splitPattern(const std::string &pattern, std::string &folder, std::string &below) {
    // Two texts are built side by side: slash is an index into the pattern, where '%%' still
    // counts as two characters, and folderText is the plain path. For /r/50%%/out_%04d.png slash
    // ends at 7, the folder is "/r/50%" and below is "out_%04d.png".
    std::size_t slash = 0;
    std::string text, folderText;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // The search ends at the field, so a field within a folder name stays below the split:
        // /r/s%d/f.png gives the folder /r and the pattern s%d/f.png.
        if (pattern[i] == '%') break;
        if (pattern[i] == '/') {
            // folderText is taken before the slash itself is added to text, so the folder has no
            // '/' at its end.
            slash = i;
            folderText = text;
        }
        text += pattern[i];
    }
    // With the only slash in front, as in /out_%d.png, folderText is empty and the folder is the
    // root.
    folder = folderText.empty() ? "/" : folderText;
    // The lower part is cut from the pattern and not from text, so its own '%%' pairs stay escaped
    // and it can be used as a pattern again.
    below = pattern.substr(slash + 1);
}

// The job that args describe, checked as far as can be told here: the
// scene must read (so that no task fails on it), the output must name frames.
Result<FarmJob> describeJob(const JobArguments &args) {
    // runSlurm and runOpenjd both start from this description and then add the checks of their own
    // engine. An error here is reported with exit code 2 by either, before a folder or file has
    // been made.
    const RenderOptions &render = args.render;
    if (!args.framesGiven) return failure("--frames is needed: which frames the job renders");
    if (!args.outputGiven) return failure("-o is needed: where the tasks write the frames");
    const Result<OutputPattern> pattern = parseOutputPattern(render.output);
    if (!pattern) return pattern.error();
    // Without a field all frames would go to one file, each replacing the last; a single frame may
    // do without.
    if (!pattern->hasField && render.frames.size() > 1)
        return failure("output name '" + render.output +
                       "' needs one %d field (e.g. out_%04d.png) for several frames");
    if (!render.scene.empty()) {
        // The scene is loaded only to find its errors now and is dropped again; the job carries
        // the path, and each task reads the file itself.
        const Result<Scene> scene = loadSceneFile(render.scene);
        if (!scene) return scene.error();
    }
    FarmJob job;
    job.host = runningExecutable();
    job.module = absolute(render.module.empty() ? defaultModulePath() : render.module);
    job.scene = render.scene.empty() ? std::string() : absolute(render.scene);
    job.output = absolutePattern(render.output);
    // Fills framesFolder and outputName from the absolute pattern, so job.output must be set
    // first.
    splitPattern(job.output, job.framesFolder, job.outputName);
    job.frames = render.frames;
    job.chunk = args.chunk;
    job.jobs = render.jobs;
    job.resume = render.resume;
    job.slurm = args.slurm;
    job.size = std::to_string(render.width) + "x" + std::to_string(render.height);
    // Size and samples are spelled out even when they came from defaults, so the tasks' command
    // lines state what they render.
    job.renderOptions = {"--size", job.size, "--samples", std::to_string(render.samples)};
    job.name = args.name;
    if (job.name.empty()) {
        // The stem drops the last extension alone: shot.v2.json gives "shot.v2". A name given with
        // --name skips this block and is not altered.
        job.name =
            render.scene.empty() ? "demo" : std::filesystem::path(render.scene).stem().string();
        // A scene's name may hold what a job name cannot; those characters become '_'.
        for (char &c : job.name)
            if (!isJobNameChar(c)) c = '_';
    }
    // The default log folder is built from framesFolder and name, so both have to be final by this
    // point.
    job.logFolder =
        args.logs.empty() ? job.framesFolder + "/" + job.name + ".logs" : absolute(args.logs);
    // Checked last, when the fields set above are filled in.
    if (const Result<void> checked = checkJob(job); !checked) return checked.error();
    return job;
}

// Runs command (found on PATH), its standard output into out. Returns its
// exit status, or an error when it could not run or died by a signal.
Result<int> runCapturing(const std::vector<std::string> &command, std::string &out) {
    // Three outcomes are told apart: an error when the pipe or process could not be set up or a
    // signal ended it, 127 when the command itself could not be run, and otherwise the command's
    // own status. Callers therefore have to test both the Result and the number in it.
    Result<process::Pipe> pipe = process::makePipe();
    if (!pipe) return pipe.error();
    process::Program program;
    program.path = command[0];
    program.argv = command;
    program.searchPath = true;
    program.output = pipe->write.get();
    // Tells a command that could not be run from other failures to start a process; only the
    // former is turned into a status.
    bool execFailed = false;
    Result<process::Child> child = process::startProgram(program, &execFailed);
    // The parent's copy of the write end has to go before reading: while it is open the pipe never
    // reaches its end, and readAll would wait for ever.
    pipe->write.close();
    if (!child && !execFailed)
        return failure("cannot start " + command[0] + ": " + child.error().message);
    if (!child) {
        // Said as a shell says it, with its status for a command that cannot run.
        std::fprintf(stderr, "tintaro-host job: cannot run %s: %s\n", command[0].c_str(),
                     child.error().message.c_str());
        return 127;
    }
    // Read to the end before waiting. A child that prints more than the pipe holds blocks until
    // someone reads, so waiting first could leave both processes stuck.
    out += process::readAll(pipe->read.get());
    const process::Ending ending = child->wait();
    if (!ending.exited()) return failure(command[0] + " was killed by a signal");
    return ending.code();
}

// sbatch --parsable prints "id" or "id;cluster".
Result<std::string> submit(const std::vector<std::string> &command) {
    // Returns the id as digits, for the lock file and for the final step's arguments. The command
    // must make sbatch print in its --parsable form.
    std::string out;
    const Result<int> status = runCapturing(command, out);
    if (!status) return status.error();
    // "123;cluster" and "123\n" both give "123"; output with neither mark is taken whole.
    const std::string id = out.substr(0, out.find_first_of(";\n"));
    // A zero status is not enough: output that does not begin with a plain number is refused too,
    // since liveJobs skips lock lines that are not all digits.
    if (*status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return failure("sbatch refused the job (exit " + std::to_string(*status) + ")" +
                       (out.empty() ? "" : ": " + escapeControls(out)));
    return id;
}

// The folders a task opens before it can say anything: made when the script
// is written, so that no task fails for want of them.
Result<void> makeFolders(const FarmJob &job) {
    // The log folder comes first and the frames' folder last, so the loop below can compare a
    // frame's parent with folders.back().
    std::vector<std::string> folders = {job.logFolder, job.framesFolder};
    const Result<OutputPattern> pattern = parseOutputPattern(job.output);
    if (pattern)
        for (const int frame : job.frames) {
            // A field may stand in a folder name, so each frame's own parent is asked for: with
            // /r/s%d/f.png, frames 1 and 2 need /r/s1 and /r/s2.
            const std::string parent = std::filesystem::path(pattern->path(frame)).parent_path();
            // Only neighbouring repeats are dropped. A folder that returns later in the list does
            // no harm, as create_directories accepts one that exists.
            if (folders.back() != parent) folders.push_back(parent);
        }
    for (const std::string &folder : folders) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return failure("cannot make the folder " + quotedInput(folder) + ": " +
                           error.message());
    }
    return {};
}

// The job ids in the pattern's lock that Slurm still has queued or running.
Result<std::vector<std::string>> liveJobs(const std::string &lock) {
    // No lock means no earlier submission on this pattern, and squeue need not be asked.
    std::error_code missing;
    if (!std::filesystem::exists(lock, missing)) return std::vector<std::string>{};
    // 4096 bytes are ample for what runSlurm writes: a comment line and at most two job ids.
    const Result<std::vector<uint8_t>> bytes = readInputFile(lock, 4096);
    if (!bytes) return bytes.error();
    // Every job's id (%F: an array's own, not its tasks'): asking for ids Slurm has forgotten is an
    // error.
    std::string queued;
    const Result<int> status = runCapturing({"squeue", "-h", "-o", "%F"}, queued);
    if (!status) return status.error();
    // A failed query is an error and not an empty answer; otherwise an unreachable Slurm would
    // look like a finished job and let a second one start on the same frames.
    if (*status != 0)
        return failure("cannot tell whether the jobs of " + quotedInput(lock) +
                       " still run: squeue exit " + std::to_string(*status));
    // The newline in front lets the first id match as a whole line too. In "\n123\n456\n" the
    // search for "\n123\n" succeeds, while an id of 12 from the lock is not found.
    queued = "\n" + queued;
    std::vector<std::string> live;
    const std::string text(bytes->begin(), bytes->end());
    for (std::size_t at = 0; at < text.size();) {
        // At the last line without a newline find returns npos, and min turns that into the end of
        // the text; at then passes the size and ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Skips the comment line that runSlurm puts at the top of the lock, and anything else that
        // is not an id.
        if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
        if (queued.find("\n" + line + "\n") != std::string::npos) live.push_back(line);
    }
    return live;
}

// Without --submit this prints or writes the script and ends. With it, the order is lock check,
// folders, script, array, final step, lock; each step uses what the ones before it produced.
int runSlurm(const JobArguments &args) {
    const Result<FarmJob> job = describeJob(args);
    if (!job) return fail("slurm", 2, job.error());
    if (const Result<void> checked = checkSlurmJob(*job); !checked)
        return fail("slurm", 2, checked.error());
    const std::string lock = lockPath(*job);
    // Only a submission looks at the lock, so a script can be printed or written while an earlier
    // job still runs.
    if (args.submit && !args.force) {
        const Result<std::vector<std::string>> live = liveJobs(lock);
        if (!live) return fail("slurm", 1, live.error());
        if (!live->empty())
            return fail("slurm", 1,
                        failure("job " + live->front() + " still renders " +
                                quotedInput(job->output) + " (" + quotedInput(lock) +
                                "); wait for it, scancel it, or give --force"));
    }
    const std::string script = slurmBatchScript(*job);
    std::string scriptPath = args.script;
    // sbatch is given a file, so a submission without --script puts one in the log folder, named
    // after the job.
    if (args.submit && scriptPath.empty())
        scriptPath = job->logFolder + "/" + job->name + ".sbatch";
    // Has to come before writeFile, because the default script path lies in the log folder. The
    // folders are made even when the script is only printed, since it may be submitted later.
    if (const Result<void> made = makeFolders(*job); !made) return fail("slurm", 1, made.error());
    if (scriptPath.empty()) {
        std::fputs(script.c_str(), stdout);
        return 0;
    }
    if (const Result<void> written = writeFile(scriptPath, script); !written)
        return fail("slurm", 1, written.error());
    // With --submit standard output is the array's id alone, for scripts.
    if (!args.submit) {
        std::printf("wrote %s\n", escapeControls(scriptPath).c_str());
        return 0;
    }
    std::fprintf(stderr, "tintaro-host job slurm: wrote %s\n", escapeControls(scriptPath).c_str());
    const Result<std::string> array = submit({"sbatch", "--parsable", absolute(scriptPath)});
    // When the array is refused nothing has been queued, so the lock is left as it was.
    if (!array) return fail("slurm", 1, array.error());
    // The final step needs the array's id and so can only be submitted second. --parsable is not
    // added here: slurmManifestArguments has to supply it, or submit would refuse the answer.
    std::vector<std::string> final = {"sbatch"};
    for (const std::string &arg : slurmManifestArguments(*job, *array))
        final.push_back(arg);
    const Result<std::string> manifest = submit(final);
    // The lock is written even if the final step was refused, because the array is already queued
    // and a later submission must find it. It then holds one id instead of two.
    const std::string ids = "# the Slurm jobs rendering this pattern (tintaro-host job slurm)\n" +
                            *array + "\n" + (manifest ? *manifest + "\n" : "");
    // The result is kept for the end, so that a lock that cannot be written does not hide the id
    // of a job that is running.
    const Result<void> locked = writeFile(lock, ids);
    if (!manifest) {
        // The id still goes to standard output on this failure, so a calling script can wait for
        // the array or cancel it.
        std::printf("%s\n", array->c_str());
        return fail("slurm", 1,
                    failure("the array is job " + *array +
                            ", but its final step was not submitted: " + manifest.error().message));
    }
    const std::size_t tasks = chunksOf(*job).size();
    std::fprintf(stderr, "tintaro-host job slurm: job array %s (%zu %s), then job %s writes %s\n",
                 array->c_str(), tasks, tasks == 1 ? "task" : "tasks", manifest->c_str(),
                 escapeControls(manifestPath(*job)).c_str());
    std::printf("%s\n", array->c_str());
    if (!locked) return fail("slurm", 1, locked.error());
    return 0;
}

// Prints or writes the template and stops there: unlike runSlurm it makes no folders, keeps no
// lock and submits nothing.
int runOpenjd(const JobArguments &args) {
    const Result<FarmJob> job = describeJob(args);
    if (!job) return fail("openjd", 2, job.error());
    if (const Result<void> checked = checkOpenjdJob(*job); !checked)
        return fail("openjd", 2, checked.error());
    // An empty --mem means no requirement and passes. The check is needed here because the amount
    // goes into the template, whereas for slurm the text is meant for sbatch.
    if (!args.slurm.mem.empty() && memoryMiB(args.slurm.mem) <= 0)
        return fail("openjd", 2,
                    failure("--mem " + quotedInput(args.slurm.mem) +
                            " is not an amount of memory: a whole number with K, M (the "
                            "default), G or T"));
    const std::string text = openjdTemplate(*job);
    if (args.templateFile.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (const Result<void> written = writeFile(args.templateFile, text); !written)
        return fail("openjd", 1, written.error());
    std::printf("wrote %s\n", escapeControls(args.templateFile).c_str());
    return 0;
}

// Says on standard error each temporary of a write that was cut short
// (base's writer names them .tintaro-XXXXXX.tmp) in the frames' folders.
void reportStaleTemporaries(const char *verb, const std::vector<std::string> &paths) {
    // Advice only: it prints what it finds, deletes nothing and does not change the caller's exit
    // code. Each folder is listed once however many frames lie in it, without going into its
    // subfolders.
    std::vector<std::string> folders;
    for (const std::string &path : paths) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string &folder : folders) {
        std::error_code error;
        // A bare file name has an empty parent, which stands for the working folder. A folder that
        // cannot be opened or read further ends its loop quietly through error.
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // ".tintaro-" has 9 characters and ".tmp" has 4, so 13 is the shortest name that holds
            // both without overlap; the test also keeps size() - 4 from wrapping round on a short
            // name.
            if (name.rfind(".tintaro-", 0) != 0 || name.size() < 13 ||
                name.compare(name.size() - 4, 4, ".tmp") != 0)
                continue;
            std::error_code sizeError;
            // The file may be gone by now; a failed size prints as "?" and the search goes on.
            const std::uintmax_t size = std::filesystem::file_size(it->path(), sizeError);
            std::fprintf(stderr,
                         "tintaro-host job %s: %s is left from a write that was cut short "
                         "(%s bytes); no frame is in it\n",
                         verb, escapeControls(it->path().string()).c_str(),
                         sizeError ? "?" : std::to_string(size).c_str());
        }
    }
}

// Builds the whole manifest in memory and writes it only when each frame has passed. Bad arguments
// end with 2, while unfinished frames or a failed write end with 1.
int runManifest(const JobArguments &args) {
    const RenderOptions &render = args.render;
    if (!args.framesGiven || !args.outputGiven || args.manifest.empty())
        return fail("manifest", 2, failure("--frames, -o and --manifest are needed"));
    // A scene holds no picture size: only the job knows it.
    if (!args.sizeGiven)
        return fail("manifest", 2,
                    failure("--size is needed: the size the job rendered its frames at"));
    const Result<OutputPattern> pattern = parseOutputPattern(render.output);
    if (!pattern) return fail("manifest", 2, pattern.error());
    // One line a frame, fields split by tabs: a name holding either would not read back.
    for (const char c : render.output)
        if (static_cast<unsigned char>(c) < 0x20)
            return fail("manifest", 2,
                        failure("output pattern " + quotedInput(render.output) +
                                " has a control character, which a manifest line cannot hold"));
    const std::string size = std::to_string(render.width) + "x" + std::to_string(render.height);
    std::string text = "# frame\tbytes\tpath\tsize\tsha256 (PNG, each checked whole)\n";
    std::vector<int> missing;
    std::vector<std::string> paths;
    for (const int frame : render.frames) {
        const std::string path = pattern->path(frame);
        paths.push_back(path);
        const Result<std::vector<uint8_t>> bytes = readInputFile(path, maxFrameBytes);
        // A frame counts when it can be read and is a whole PNG of the job's size. A failure does
        // not stop the loop, so one run names all the frames that have to be rendered again.
        if (!bytes || !isWholePng(path, render.width, render.height)) {
            missing.push_back(frame);
            continue;
        }
        // The path is made absolute, so runVerify can find the frame from another folder. The
        // order of the fields is the one parseManifestLine expects.
        text += std::to_string(frame) + "\t" + std::to_string(bytes->size()) + "\t" +
                absolute(path) + "\t" + size + "\t" + sha256Hex(*bytes) + "\n";
    }
    // Called before the missing frames are reported, so that leftovers that may explain them are
    // shown on failure too.
    reportStaleTemporaries("manifest", paths);
    // One missing frame is enough to write no manifest, so the file's presence can be taken to
    // mean a complete job. A manifest from an earlier run is left untouched.
    if (!missing.empty())
        return fail("manifest", 1,
                    failure(std::to_string(missing.size()) + " of " +
                            std::to_string(render.frames.size()) +
                            " frames are missing or unfinished: " + framesText(missing) +
                            "; no manifest written"));
    if (const Result<void> written = writeFile(args.manifest, text); !written)
        return fail("manifest", 1, written.error());
    std::printf("wrote %s: %zu frames\n", escapeControls(args.manifest).c_str(),
                render.frames.size());
    return 0;
}

// One frame as the manifest recorded it. The frame number serves only for messages; path, bytes,
// sha256 and the size are what runVerify compares with the file.
struct ManifestEntry {
    int frame = 0;
    std::uintmax_t bytes = 0;
    std::string path, sha256;
    int width = 0, height = 0;
};

// One line of a manifest: frame, bytes, path, WxH, sha256, split by tabs.
Result<ManifestEntry> parseManifestLine(const std::string &line) {
    // The messages start with a verb and name no line, since runVerify puts the manifest and the
    // line number in front of them.
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        // Empty fields are kept: "7\t\tx" gives three, the second empty, so a missing value does
        // not shift the others. Without another tab, npos - at is still a huge count and substr
        // takes the rest of the line.
        fields.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    // Tested before the general count, so that a manifest of the three-field form gets advice
    // instead of a complaint about its layout.
    if (fields.size() == 3)
        return failure("has no size nor SHA-256 (an older manifest); write it again with "
                       "tintaro-host job manifest");
    if (fields.size() != 5) return failure("is not frame, bytes, path, size and SHA-256");
    ManifestEntry entry;
    int bytes = 0;
    if (!parseDigits(fields[0], 7, entry.frame) || !parseDigits(fields[1], 9, bytes))
        return failure("has no frame number or byte count");
    entry.bytes = static_cast<std::uintmax_t>(bytes);
    const Result<ImageSize> size = parseImageSize(fields[3]);
    if (!size) return failure("has a bad size: " + size.error().message);
    entry.width = size->width;
    entry.height = size->height;
    // The digest is later compared as text with sha256Hex, so capital digits are refused here and
    // not reported as a frame that differs.
    if (fields[4].size() != 64 ||
        fields[4].find_first_not_of("0123456789abcdef") != std::string::npos)
        return failure("has a SHA-256 that is not 64 hex digits");
    entry.sha256 = fields[4];
    // Beyond naming the fault early, this lets runVerify look at the first character of path.
    if (fields[2].empty()) return failure("names no file");
    entry.path = fields[2];
    return entry;
}

// Has its own short option list because it takes one manifest and none of the render's options.
// The manifest is read to its end before a frame is opened, so a malformed line ends with 2 and no
// partial result.
int runVerify(std::span<const std::string_view> args) {
    constexpr OptionDef defs[] = {{"help", 'h', false}};
    const Result<std::vector<Argument>> split = splitArguments(args, defs);
    if (!split) return fail("verify", 2, split.error());
    if (split->size() != 1 || !split->front().option.empty())
        return fail("verify", 2, failure("give one manifest: tintaro-host job verify MANIFEST"));
    const std::string manifest = split->front().value;
    const Result<std::vector<uint8_t>> bytes = readInputFile(manifest, maxManifestBytes);
    if (!bytes) return fail("verify", 2, bytes.error());
    const std::string text(bytes->begin(), bytes->end());
    // Relative paths are the manifest's own folder's.
    const std::filesystem::path base = std::filesystem::path(manifest).parent_path();
    std::vector<ManifestEntry> entries;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Counts comment and empty lines too, so the number in an error is the one an editor
        // shows.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        Result<ManifestEntry> entry = parseManifestLine(line);
        if (!entry)
            return fail("verify", 2,
                        Error{manifest, "line " + std::to_string(number), entry.error().message});
        // An absolute path is used as it stands; a relative one is joined to the manifest's
        // folder, so "f1.png" in out/a.manifest means out/f1.png.
        if (entry->path[0] != '/') entry->path = (base / entry->path).string();
        entries.push_back(std::move(*entry));
    }
    // Without this, a file of comments alone would pass as "verified 0 frames".
    if (entries.empty()) return fail("verify", 2, Error{manifest, "", "lists no frames"});
    std::vector<int> bad;
    std::vector<std::string> paths;
    for (const ManifestEntry &entry : entries) {
        paths.push_back(entry.path);
        const Result<std::vector<uint8_t>> frame = readInputFile(entry.path, maxFrameBytes);
        // The tests run in order and the first failure gives the reason. The byte count comes
        // before the digest, which has to go through the whole file, and an empty reason means
        // that all four passed.
        std::string reason;
        if (!frame)
            reason = frame.error().message;
        else if (frame->size() != entry.bytes)
            reason = std::to_string(frame->size()) + " bytes, not " + std::to_string(entry.bytes);
        else if (sha256Hex(*frame) != entry.sha256)
            reason = "its SHA-256 differs";
        else if (!isWholePng(entry.path, entry.width, entry.height))
            reason = "not a whole " + std::to_string(entry.width) + "x" +
                     std::to_string(entry.height) + " PNG";
        if (reason.empty()) continue;
        bad.push_back(entry.frame);
        std::fprintf(stderr, "tintaro-host job verify: frame %d: %s: %s\n", entry.frame,
                     escapeControls(entry.path).c_str(), escapeControls(reason).c_str());
    }
    reportStaleTemporaries("verify", paths);
    if (!bad.empty()) {
        // The manifest may list frames in any order, and framesText gets them sorted.
        std::sort(bad.begin(), bad.end());
        return fail("verify", 1,
                    failure(std::to_string(bad.size()) + " of " + std::to_string(entries.size()) +
                            " frames do not match " + quotedInput(manifest) + ": " +
                            framesText(bad)));
    }
    std::printf("verified %zu frames against %s\n", entries.size(),
                escapeControls(manifest).c_str());
    return 0;
}

} // namespace

// Picks the verb, parses what follows it, refuses options that belong to another verb, and hands
// over to the run function whose exit code it returns.
int runJob(std::span<const std::string_view> args) {
    // helpFirst also has to answer for an empty argument list, because args[0] is read right after
    // it.
    if (const std::optional<int> code = helpFirst(args, jobUsage, true)) return *code;
    const std::string_view verb = args[0];
    if (verb != "slurm" && verb != "openjd" && verb != "manifest" && verb != "verify")
        return usageError({"tintaro-host job", jobUsage, ""},
                          failure("unknown engine '" + std::string(verb) +
                                  "'; slurm, openjd, manifest or verify"));
    const std::string name(verb);
    // verify goes its own way before parseJobArguments, since its operand is a manifest and not a
    // scene. Help is looked for among all its arguments first, so it is shown even beside a wrong
    // one.
    if (verb == "verify") {
        for (const std::string_view arg : args.subspan(1))
            if (arg == "-h" || arg == "--help") {
                std::fputs(jobUsage, stdout);
                return 0;
            }
        return runVerify(args.subspan(1));
    }
    const Result<JobArguments> parsed = parseJobArguments(args.subspan(1));
    if (const std::optional<int> code =
            preamble({"tintaro-host job " + name, jobUsage,
                      "Run 'tintaro-host job --help' for the options.\n"},
                     parsed))
        return *code;
    const bool slurm = verb == "slurm", openjd = verb == "openjd";
    // From here on, an option that the verb has no use for is an error and not ignored, so a
    // --submit given to openjd cannot pass for a submission. The tests must come before the
    // dispatch below.
    if ((parsed->submit || !parsed->script.empty()) && !slurm)
        return fail(name.c_str(), 2, failure("--script and --submit belong to job slurm"));
    // Only the first such option is named, in the order they were given.
    if (!parsed->slurmOnly.empty() && !slurm)
        return fail(name.c_str(), 2, failure(parsed->slurmOnly.front() + " belongs to job slurm"));
    if (!parsed->slurm.mem.empty() && !slurm && !openjd)
        return fail(name.c_str(), 2, failure("--mem belongs to job slurm and job openjd"));
    if (!parsed->templateFile.empty() && !openjd)
        return fail(name.c_str(), 2, failure("--template belongs to job openjd"));
    if (!parsed->manifest.empty() && (slurm || openjd))
        return fail(name.c_str(), 2, failure("--manifest belongs to job manifest"));
    if (slurm) return runSlurm(*parsed);
    if (openjd) return runOpenjd(*parsed);
    // slurm, openjd and verify have returned by now, so manifest is the one verb left.
    return runManifest(*parsed);
}

} // namespace tintaro::host
