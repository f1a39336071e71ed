// tintaro-host job: a render split into tasks for a job engine. slurm
// writes (and submits) a batch script of a job array, openjd a job
// template, and manifest is the final step that checks every frame.
#include <sys/stat.h>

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
#include "host/image/png_check.h"
#include "host/process/child.h"
#include "host/process/pipe.h"
#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

constexpr const char *jobUsage =
    "usage: tintaro-host job slurm SCENE.json --frames LIST -o PATTERN [options]\n"
    "       tintaro-host job openjd SCENE.json --frames LIST -o PATTERN [options]\n"
    "       tintaro-host job manifest --frames LIST -o PATTERN [--size WxH] --manifest FILE\n"
    "\n"
    "slurm prints a batch script for sbatch: a job array of one task per chunk of\n"
    "frames, each running tintaro-host render with the absolute paths of this\n"
    "command, the module and the scene. Its logs go beside the frames\n"
    "(NAME_<job>_<task>.out and .err); a final step, run once every task has\n"
    "succeeded, checks every frame and writes NAME.manifest there.\n"
    "openjd prints the same job as an Open Job Description template (JSON).\n"
    "manifest checks that every frame is a whole picture and lists them in FILE.\n"
    "\n"
    "Options:\n"
    "  --frames LIST      N, A-B or A-B:S joined by commas (1-100:2,150)\n"
    "  -o, --output PAT   the frames, a pattern with one %d field (out_%04d.png)\n"
    "  --chunk N          frames per task (default 10)\n"
    "  --name NAME        the job's name (default: the scene file's, without .json)\n"
    "  --script FILE      slurm: write the batch script to FILE, not stdout\n"
    "  --template FILE    openjd: write the template to FILE, not stdout\n"
    "  --submit           slurm: submit the array and the final step with sbatch,\n"
    "                     and print the array's job id\n"
    "  --size, --samples, -j, --module, --resume\n"
    "                     as for render, passed to every task\n"
    "  -h, --help         this text\n"
    "\n"
    "The module, the scene and the frames' folder must be on storage every node\n"
    "sees at the same path (docs/farm.md).\n"
    "\n"
    "Exit codes: 0 done, 1 a failed write, submission or missing frame, 2 bad\n"
    "arguments or scene.\n";

constexpr OptionDef jobOptionDefs[] = {
    {"help", 'h', false},  {"resume", 0, false},  {"submit", 0, false}, {"output", 'o', true},
    {"module", 0, true},   {"frames", 0, true},   {"size", 0, true},    {"samples", 0, true},
    {"jobs", 'j', true},   {"chunk", 0, true},    {"name", 0, true},    {"script", 0, true},
    {"template", 0, true}, {"manifest", 0, true},
};

// Frames per task when none is given: few enough tasks for a queue, and the
// module's loading spread over several frames.
constexpr int defaultChunk = 10;
constexpr int maxChunk = 1000000;

struct JobArguments {
    RenderOptions render;
    int chunk = defaultChunk;
    std::string name, script, templateFile, manifest;
    bool submit = false, help = false, framesGiven = false, outputGiven = false;
};

int fail(const char *verb, int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host job %s: %s\n", verb, describe(error).c_str());
    return code;
}

Result<JobArguments> parseJobArguments(std::span<const std::string_view> args) {
    const Result<std::vector<Argument>> split = splitArguments(args, jobOptionDefs);
    if (!split) return split.error();
    JobArguments job;
    // The render's own options are checked by the render's own parser.
    std::vector<std::string> renderArgs;
    for (const Argument &arg : *split) {
        const std::string_view option = arg.option;
        if (option == "help") {
            job.help = true;
        } else if (option == "submit") {
            job.submit = true;
        } else if (option == "chunk") {
            int n = 0;
            if (!parseDigits(arg.value, 7, n) || n < 1 || n > maxChunk)
                return failure("--chunk takes a whole number from 1 to " +
                               std::to_string(maxChunk) + ", got '" + arg.value + "'");
            job.chunk = n;
        } else if (option == "name") {
            job.name = arg.value;
        } else if (option == "script") {
            job.script = arg.value;
        } else if (option == "template") {
            job.templateFile = arg.value;
        } else if (option == "manifest") {
            job.manifest = arg.value;
        } else if (option.empty()) {
            renderArgs.push_back(arg.value);
        } else {
            job.framesGiven = job.framesGiven || option == "frames";
            job.outputGiven = job.outputGiven || option == "output";
            renderArgs.push_back("--" + std::string(option) + "=" + arg.value);
            if (option == "resume") renderArgs.back() = "--resume";
        }
    }
    const std::vector<std::string_view> views(renderArgs.begin(), renderArgs.end());
    Result<RenderOptions> render = parseRenderOptions(views);
    if (!render) return render.error();
    job.render = std::move(*render);
    return job;
}

std::string absolute(const std::string &path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

std::string runningExecutable() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("tintaro-host") : self.string();
}

// The job that args describe, checked as far as can be told here: the
// scene must read (so that no task fails on it), the output must name frames.
Result<FarmJob> describeJob(const JobArguments &args) {
    const RenderOptions &render = args.render;
    if (!args.framesGiven) return failure("--frames is needed: which frames the job renders");
    if (!args.outputGiven) return failure("-o is needed: where the tasks write the frames");
    const Result<OutputPattern> pattern = parseOutputPattern(render.output);
    if (!pattern) return pattern.error();
    if (!pattern->hasField && render.frames.size() > 1)
        return failure("output name '" + render.output +
                       "' needs one %d field (e.g. out_%04d.png) for several frames");
    if (!render.scene.empty()) {
        const Result<Scene> scene = loadSceneFile(render.scene);
        if (!scene) return scene.error();
    }
    FarmJob job;
    job.host = runningExecutable();
    job.module = absolute(render.module.empty() ? defaultModulePath() : render.module);
    job.scene = render.scene.empty() ? std::string() : absolute(render.scene);
    job.output = absolute(render.output);
    job.logFolder = std::filesystem::path(job.output).parent_path().string();
    job.frames = render.frames;
    job.chunk = args.chunk;
    job.jobs = render.jobs;
    job.size = std::to_string(render.width) + "x" + std::to_string(render.height);
    job.renderOptions = {"--size", job.size, "--samples", std::to_string(render.samples)};
    if (render.resume) job.renderOptions.push_back("--resume");
    job.name = args.name;
    if (job.name.empty()) {
        job.name =
            render.scene.empty() ? "demo" : std::filesystem::path(render.scene).stem().string();
        // A scene's name may hold what a job name cannot; those characters become '_'.
        for (char &c : job.name)
            if (!isJobNameChar(c)) c = '_';
    }
    if (const Result<void> checked = checkJob(job); !checked) return checked.error();
    return job;
}

// Runs command (found on PATH), its standard output into out. Returns its
// exit status, or an error when it could not run or died by a signal.
Result<int> runCapturing(const std::vector<std::string> &command, std::string &out) {
    Result<process::Pipe> pipe = process::makePipe();
    if (!pipe) return pipe.error();
    process::Program program;
    program.path = command[0];
    program.argv = command;
    program.searchPath = true;
    program.output = pipe->write.get();
    bool execFailed = false;
    Result<process::Child> child = process::startProgram(program, &execFailed);
    pipe->write.close();
    if (!child && !execFailed)
        return failure("cannot start " + command[0] + ": " + child.error().message);
    if (!child) {
        // Said as a shell says it, with its status for a command that cannot run.
        std::fprintf(stderr, "tintaro-host job: cannot run %s: %s\n", command[0].c_str(),
                     child.error().message.c_str());
        return 127;
    }
    out += process::readAll(pipe->read.get());
    const process::Ending ending = child->wait();
    if (!ending.exited()) return failure(command[0] + " was killed by a signal");
    return ending.code();
}

// sbatch --parsable prints "id" or "id;cluster".
Result<std::string> submit(const std::vector<std::string> &command) {
    std::string out;
    const Result<int> status = runCapturing(command, out);
    if (!status) return status.error();
    const std::string id = out.substr(0, out.find_first_of(";\n"));
    if (*status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return failure("sbatch refused the job (exit " + std::to_string(*status) + ")" +
                       (out.empty() ? "" : ": " + escapeControls(out)));
    return id;
}

int runSlurm(const JobArguments &args) {
    const Result<FarmJob> job = describeJob(args);
    if (!job) return fail("slurm", 2, job.error());
    if (const Result<void> checked = checkSlurmJob(*job); !checked)
        return fail("slurm", 2, checked.error());
    const std::string script = slurmBatchScript(*job);
    std::string scriptPath = args.script;
    if (args.submit) {
        // The logs are opened in the frames' folder before a task starts.
        std::error_code error;
        std::filesystem::create_directories(job->logFolder, error);
        if (error)
            return fail("slurm", 1,
                        failure("cannot make the frames' folder " + quotedInput(job->logFolder) +
                                ": " + error.message()));
        if (scriptPath.empty()) scriptPath = job->logFolder + "/" + job->name + ".sbatch";
    }
    if (scriptPath.empty()) {
        std::fputs(script.c_str(), stdout);
        return 0;
    }
    if (const Result<void> written = writeFile(scriptPath, script); !written)
        return fail("slurm", 1, written.error());
    if (!args.submit) return 0;
    const Result<std::string> array = submit({"sbatch", "--parsable", absolute(scriptPath)});
    if (!array) return fail("slurm", 1, array.error());
    std::vector<std::string> final = {"sbatch"};
    for (const std::string &arg : slurmManifestArguments(*job, *array))
        final.push_back(arg);
    const Result<std::string> manifest = submit(final);
    if (!manifest) {
        std::printf("%s\n", array->c_str());
        return fail("slurm", 1,
                    failure("the array is job " + *array +
                            ", but its final step was not submitted: " + manifest.error().message));
    }
    std::fprintf(stderr,
                 "tintaro-host job slurm: job array %s (%zu tasks), then job %s writes %s\n",
                 array->c_str(), chunksOf(*job).size(), manifest->c_str(),
                 escapeControls(manifestPath(*job)).c_str());
    std::printf("%s\n", array->c_str());
    return 0;
}

int runOpenjd(const JobArguments &args) {
    const Result<FarmJob> job = describeJob(args);
    if (!job) return fail("openjd", 2, job.error());
    const Result<std::string> text = openjdTemplate(*job);
    if (!text) return fail("openjd", 2, text.error());
    if (args.templateFile.empty()) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    if (const Result<void> written = writeFile(args.templateFile, *text); !written)
        return fail("openjd", 1, written.error());
    return 0;
}

int runManifest(const JobArguments &args) {
    const RenderOptions &render = args.render;
    if (!args.framesGiven || !args.outputGiven || args.manifest.empty())
        return fail("manifest", 2, failure("--frames, -o and --manifest are needed"));
    const Result<OutputPattern> pattern = parseOutputPattern(render.output);
    if (!pattern) return fail("manifest", 2, pattern.error());
    // One line a frame, fields split by tabs: a name holding either would not read back.
    for (const char c : render.output)
        if (static_cast<unsigned char>(c) < 0x20)
            return fail("manifest", 2,
                        failure("output pattern " + quotedInput(render.output) +
                                " has a control character, which a manifest line cannot hold"));
    std::string text = "# frame\tbytes\tpath (" + std::to_string(render.width) + "x" +
                       std::to_string(render.height) + " PNG, each checked whole)\n";
    std::vector<int> missing;
    for (const int frame : render.frames) {
        const std::string path = pattern->path(frame);
        struct stat status {};
        if (!isWholePng(path, render.width, render.height) || ::stat(path.c_str(), &status) != 0) {
            missing.push_back(frame);
            continue;
        }
        text += std::to_string(frame) + "\t" + std::to_string(status.st_size) + "\t" +
                absolute(path) + "\n";
    }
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

} // namespace

int runJob(std::span<const std::string_view> args) {
    if (const std::optional<int> code = helpFirst(args, jobUsage, true)) return *code;
    const std::string_view verb = args[0];
    if (verb != "slurm" && verb != "openjd" && verb != "manifest")
        return usageError(
            {"tintaro-host job", jobUsage, ""},
            failure("unknown engine '" + std::string(verb) + "'; slurm, openjd or manifest"));
    const std::string name(verb);
    const Result<JobArguments> parsed = parseJobArguments(args.subspan(1));
    if (const std::optional<int> code =
            preamble({"tintaro-host job " + name, jobUsage,
                      "Run 'tintaro-host job --help' for the options.\n"},
                     parsed))
        return *code;
    const bool slurm = verb == "slurm", openjd = verb == "openjd";
    if ((parsed->submit || !parsed->script.empty()) && !slurm)
        return fail(name.c_str(), 2, failure("--script and --submit belong to job slurm"));
    if (!parsed->templateFile.empty() && !openjd)
        return fail(name.c_str(), 2, failure("--template belongs to job openjd"));
    if (!parsed->manifest.empty() && (slurm || openjd))
        return fail(name.c_str(), 2, failure("--manifest belongs to job manifest"));
    if (slurm) return runSlurm(*parsed);
    if (openjd) return runOpenjd(*parsed);
    return runManifest(*parsed);
}

} // namespace tintaro::host
