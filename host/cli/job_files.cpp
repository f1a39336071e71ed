#include "host/cli/job_files.h"

#include <nlohmann/json.hpp>

#include "host/cli/render_options.h"
#include "host/scene/json_text.h"

namespace tintaro::host {
namespace {

bool hasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// A value on an #SBATCH line is split at blanks and not unquoted by a
// shell, so it can hold neither; '%' starts one of Slurm's fields and is doubled.
Result<std::string> sbatchValue(std::string_view what, std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\')
            return failure(std::string(what) + " " + quotedInput(text) +
                           " has a blank, quote or backslash, which an #SBATCH line cannot hold");
        value += c;
        if (c == '%') value += '%';
    }
    return value;
}

// name_FIELDS.extension in the frames' folder; FIELDS are Slurm's (%A_%a: array job and task).
std::string logPattern(const FarmJob &job, const char *fields, const char *extension) {
    const Result<std::string> folder = sbatchValue("the frames' folder", job.logFolder);
    return (folder ? *folder : job.logFolder) + "/" + job.name + "_" + fields + "." + extension;
}

std::string quotedCommand(const std::vector<std::string> &command) {
    std::string line;
    for (const std::string &arg : command)
        line.append(line.empty() ? "" : " ").append(shellQuoted(arg));
    return line;
}

} // namespace

bool isJobNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::vector<std::vector<int>> chunksOf(const FarmJob &job) {
    std::vector<std::vector<int>> chunks;
    const std::size_t size = static_cast<std::size_t>(job.chunk < 1 ? 1 : job.chunk);
    for (std::size_t i = 0; i < job.frames.size(); i += size)
        chunks.emplace_back(job.frames.begin() + static_cast<std::ptrdiff_t>(i),
                            job.frames.begin() +
                                static_cast<std::ptrdiff_t>(std::min(i + size, job.frames.size())));
    return chunks;
}

Result<void> checkJob(const FarmJob &job) {
    const std::pair<const char *, const std::string *> paths[] = {
        {"the command", &job.host},
        {"the module", &job.module},
        {"the scene", &job.scene},
        {"the output pattern", &job.output},
        {"the frames' folder", &job.logFolder},
    };
    for (const auto &[what, path] : paths)
        if (hasControl(*path) || path->find("{{") != std::string::npos)
            return failure(std::string(what) + " " + quotedInput(*path) +
                           " has a control character or '{{', which a job file cannot hold");
    if (job.name.empty()) return failure("the job needs a name");
    for (const char c : job.name)
        if (!isJobNameChar(c))
            return failure("job name " + quotedInput(job.name) +
                           " may hold only letters, digits, '.', '_' and '-'");
    if (job.frames.empty()) return failure("the job has no frames");
    return {};
}

Result<void> checkSlurmJob(const FarmJob &job) {
    if (const Result<std::string> folder = sbatchValue("the frames' folder", job.logFolder);
        !folder)
        return folder.error();
    const std::size_t tasks = chunksOf(job).size();
    if (tasks > static_cast<std::size_t>(maxArrayTasks))
        return failure(std::to_string(tasks) + " tasks are more than a job array takes (" +
                       std::to_string(maxArrayTasks) + "); give a larger --chunk");
    return {};
}

std::string shellQuoted(std::string_view text) {
    // Words of only these characters mean the same to a shell unquoted.
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_./%:=,@+-";
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> renderCommand(const FarmJob &job, const std::string &framesArgument) {
    std::vector<std::string> command = {job.host, "render"};
    if (!job.scene.empty()) command.push_back(job.scene);
    command.insert(command.end(),
                   {"--frames", framesArgument, "-o", job.output, "--module", job.module});
    if (job.jobs > 1) command.insert(command.end(), {"-j", std::to_string(job.jobs)});
    command.insert(command.end(), job.renderOptions.begin(), job.renderOptions.end());
    return command;
}

std::string manifestPath(const FarmJob &job) {
    return job.logFolder + "/" + job.name + ".manifest";
}

std::vector<std::string> manifestCommand(const FarmJob &job, const std::string &path) {
    return {job.host, "job",    "manifest",   "--frames", framesText(job.frames), "-o", job.output,
            "--size", job.size, "--manifest", path};
}

std::string slurmBatchScript(const FarmJob &job) {
    const std::vector<std::vector<int>> chunks = chunksOf(job);
    std::string s = "#!/bin/sh\n";
    s += "# Frames " + framesText(job.frames) + " in " + std::to_string(chunks.size()) +
         " tasks of up to " + std::to_string(job.chunk) + " frames (tintaro-host job slurm).\n";
    s += "#SBATCH --job-name=" + job.name + "\n";
    s += "#SBATCH --array=0-" + std::to_string(chunks.size() - 1) + "\n";
    s += "#SBATCH --ntasks=1\n";
    s += "#SBATCH --output=" + logPattern(job, "%A_%a", "out") + "\n";
    s += "#SBATCH --error=" + logPattern(job, "%A_%a", "err") + "\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(job.jobs) + "\n";
    s += "set -eu\n";
    s += "case \"${SLURM_ARRAY_TASK_ID:?run this script with sbatch}\" in\n";
    for (std::size_t i = 0; i < chunks.size(); ++i)
        s += std::to_string(i) + ") frames=" + framesText(chunks[i]) + " ;;\n";
    s += "*) echo \"no task $SLURM_ARRAY_TASK_ID in this array\" >&2; exit 2 ;;\nesac\n";
    // exec: the renderer itself gets the engine's signals and gives the task its exit code.
    const std::string slot = "\x01"; // no path holds a control character
    std::string line = "exec";
    for (const std::string &arg : renderCommand(job, slot))
        line += " " + (arg == slot ? std::string("\"$frames\"") : shellQuoted(arg));
    s += line + "\n";
    s += "# Once every task has succeeded, the final step checks the frames and writes\n"
         "# the manifest (tintaro-host job slurm --submit submits both):\n"
         "#   sbatch";
    for (const std::string &arg : slurmManifestArguments(job, "<array job id>"))
        s += " " + shellQuoted(arg);
    return s + "\n";
}

std::vector<std::string> slurmManifestArguments(const FarmJob &job, const std::string &arrayId) {
    // A failed or cancelled array drops the step instead of leaving it pending for ever.
    return {"--parsable",
            "--dependency=afterok:" + arrayId,
            "--kill-on-invalid-dep=yes",
            "--job-name=" + job.name + "-manifest",
            "--ntasks=1",
            "--output=" + logPattern(job, "%j", "manifest.out"),
            "--wrap=" + quotedCommand(manifestCommand(job, manifestPath(job)))};
}

Result<std::string> openjdTemplate(const FarmJob &job) {
    using nlohmann::ordered_json;
    ordered_json args = ordered_json::array();
    const std::vector<std::string> command = renderCommand(job, "{{Task.Param.Frame}}");
    // JSON holds UTF-8 alone, and an escaped path would name another file.
    for (const std::string &arg : command)
        if (validUtf8(arg) != arg)
            return failure("the path '" + arg +
                           "' is not UTF-8, which a job template (JSON) cannot hold");
    for (std::size_t i = 1; i < command.size(); ++i)
        args.push_back(command[i]);
    ordered_json frames = {{"name", "Frames"},
                           {"type", "STRING"},
                           {"description", "The frames to render, as N, A-B or A-B:STEP joined "
                                           "by commas"},
                           {"default", framesText(job.frames)}};
    ordered_json parameter = {
        {"name", "Frame"},
        {"type", "CHUNK[INT]"},
        {"range", "{{Param.Frames}}"},
        {"chunks", {{"defaultTaskCount", job.chunk}, {"rangeConstraint", "CONTIGUOUS"}}}};
    ordered_json onRun = {
        {"command", command[0]},
        {"args", args},
        // The renderer stops at its next pixel row on SIGTERM; the period is for a slow row.
        {"cancelation", {{"mode", "NOTIFY_THEN_TERMINATE"}, {"notifyPeriodInSeconds", 30}}}};
    ordered_json step = {{"name", "Render"},
                         {"parameterSpace", {{"taskParameterDefinitions", {parameter}}}},
                         {"script", {{"actions", {{"onRun", onRun}}}}}};
    ordered_json job_template = {
        {"specificationVersion", "jobtemplate-2023-09"},
        {"extensions", {"TASK_CHUNKING"}},
        {"name", job.name},
        {"description", "tintaro-host render of " +
                            (job.scene.empty() ? std::string("the built-in demo") : job.scene) +
                            "; each task prints openjd_progress lines as its frames are written"},
        {"parameterDefinitions", {frames}},
        {"steps", {step}}};
    return validJson(std::move(job_template)).dump(2) + "\n";
}

} // namespace tintaro::host
