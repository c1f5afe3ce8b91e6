#!/usr/bin/env python3
"""Validates the Kubernetes manifests of deploy/kubernetes/ against the API's
own models (Debian's python3-kubernetes, generated from the API's OpenAPI
schema): every field known, of its type, the required ones there. Then that
the recipe holds together: an Indexed render Job whose pieces count its
completions, a ReadWriteMany claim that both Jobs mount, one image.
Usage: check_kubernetes.py FILE.yaml...   Exit 1 with every problem listed."""
import re
import sys

import kubernetes.client
import yaml

problems = []

# Values the API accepts that its generated models leave as plain strings
# (the fields these manifests use), and resource quantities.
ENUMS = {
    "restartPolicy": {"Always", "OnFailure", "Never"},
    "completionMode": {"NonIndexed", "Indexed"},
    "accessModes": {"ReadWriteOnce", "ReadOnlyMany", "ReadWriteMany", "ReadWriteOncePod"},
    "imagePullPolicy": {"Always", "IfNotPresent", "Never"},
}
QUANTITY = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+|[KMGTPE]i|[numkMGTPE])?$")


def model_of(doc):
    """The client's model class of a manifest: batch/v1 Job -> V1Job."""
    group_version = doc.get("apiVersion", "")
    version = group_version.split("/")[-1]
    name = version[:1].upper() + version[1:] + doc.get("kind", "")
    return getattr(kubernetes.client, name, None)


def check(value, kind, where):
    """`value` (from YAML) against the client's type string `kind`."""
    if value is None:
        return
    if kind.startswith("list["):
        if not isinstance(value, list):
            problems.append(f"{where}: a list expected, not {value!r}")
            return
        for i, item in enumerate(value):
            check(item, kind[5:-1], f"{where}[{i}]")
    elif kind.startswith("dict("):
        if not isinstance(value, dict):
            problems.append(f"{where}: a map expected, not {value!r}")
            return
        inner = re.match(r"dict\(str, (.*)\)$", kind).group(1)
        for key, item in value.items():
            check(item, inner, f"{where}.{key}")
    elif kind == "str":
        field = re.sub(r"\[\d+\]$", "", where.rsplit(".", 1)[-1])
        if not isinstance(value, str):
            problems.append(f"{where}: a string expected, not {value!r}")
        elif field in ENUMS and value not in ENUMS[field]:
            problems.append(f"{where}: {value!r} is none of {sorted(ENUMS[field])}")
        elif re.search(r"\.(requests|limits)\.[^.]+$", where) and not QUANTITY.match(value):
            problems.append(f"{where}: {value!r} is not a quantity")
    elif kind == "int":
        if not isinstance(value, int) or isinstance(value, bool):
            problems.append(f"{where}: an integer expected, not {value!r}")
    elif kind == "bool":
        if not isinstance(value, bool):
            problems.append(f"{where}: true or false expected, not {value!r}")
    elif kind in ("object", "float", "datetime", "date"):
        pass
    else:
        model = getattr(kubernetes.client, kind)
        if not isinstance(value, dict):
            problems.append(f"{where}: a {kind} expected, not {value!r}")
            return
        fields = {json: attr for attr, json in model.attribute_map.items()}
        for key, item in value.items():
            if key not in fields:
                problems.append(f"{where}: {kind} has no field {key!r}")
            else:
                check(item, model.openapi_types[fields[key]], f"{where}.{key}")


def build(doc, model, where):
    """The model itself: its constructors refuse missing required fields and
    values outside the API's enumerations."""
    client = kubernetes.client.ApiClient()
    try:
        return client._ApiClient__deserialize(doc, model.__name__)
    except (ValueError, TypeError) as error:
        problems.append(f"{where}: {error}")
        return None


def main(paths):
    objects = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for i, doc in enumerate(yaml.safe_load_all(f)):
                if doc is None:
                    continue
                where = f"{path}#{i + 1}"
                model = model_of(doc)
                if model is None:
                    problems.append(f"{where}: no {doc.get('apiVersion')} {doc.get('kind')} in the API")
                    continue
                check(doc, model.__name__, where)
                built = build(doc, model, where)
                if built is not None:
                    objects[(doc["kind"], doc["metadata"]["name"])] = (where, built)

    claims = {name: obj for (kind, name), (_, obj) in objects.items() if kind == "PersistentVolumeClaim"}
    jobs = {name: (where, obj) for (kind, name), (where, obj) in objects.items() if kind == "Job"}
    for name, claim in claims.items():
        if "ReadWriteMany" not in (claim.spec.access_modes or []):
            problems.append(f"claim {name}: pods on many nodes write it at once: it must be ReadWriteMany")
    images = set()
    indexed = 0
    for name, (where, job) in jobs.items():
        pod = job.spec.template.spec
        if pod.restart_policy not in ("Never", "OnFailure"):
            problems.append(f"{where}: a Job's pods restart Never or OnFailure, not {pod.restart_policy}")
        for volume in pod.volumes or []:
            claim = volume.persistent_volume_claim
            if claim and claim.claim_name not in claims:
                problems.append(f"{where}: mounts the claim {claim.claim_name}, which no manifest makes")
        for container in pod.containers:
            images.add(container.image)
            script = " ".join(container.command or []) + " " + " ".join(container.args or [])
            if job.spec.completion_mode == "Indexed":
                indexed += 1
                pieces = re.search(r"--segment \S+/(\d+)", script)
                if not pieces or int(pieces.group(1)) != job.spec.completions:
                    problems.append(f"{where}: --segment K/N must have N = completions ({job.spec.completions})")
                if "JOB_COMPLETION_INDEX" not in script:
                    problems.append(f"{where}: the piece number must come from JOB_COMPLETION_INDEX")
            elif "--join" not in script:
                problems.append(f"{where}: neither an Indexed render nor a --join")
    if indexed != 1 or len(jobs) != 2:
        problems.append(f"expected one Indexed render Job and one join Job, found {len(jobs)} Jobs")
    if len(images) != 1:
        problems.append(f"the Jobs run different images: {sorted(images)}")

    for problem in problems:
        print(f"FAIL: {problem}")
    if not problems:
        print(f"kubernetes: {len(objects)} manifests valid against the API models "
              f"(python3-kubernetes {kubernetes.__version__}), the recipe consistent")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
