# The format library: the readers of the engine's file formats and the writers
# the tools need. Each file stays in the folder of the layer that owns its
# format; the layer's own library links this one. Files here may include only
# LibApp, Platform and each other (scripts/check-includes.py reads this list).
set(KELMAR_FORMAT_FILES
  LibGaf/Codec.h
  LibGaf/GafFormat.h
  LibGaf/Gaf004Loader.h LibGaf/Gaf004Loader.cpp
  LibGaf/PngLoader.h LibGaf/PngLoader.cpp
  LibGaf/PngRowConverters.h LibGaf/PngRowConverters.cpp
  LibGaf/PngDiagnostics.h LibGaf/PngDiagnostics.cpp
  LibGame/PictureKey.h LibGame/PictureKey.cpp
  LibGame/VarcArchive.h LibGame/VarcArchive.cpp
  LibGame/Md5Hasher.h LibGame/Md5Hasher.cpp
  LibGame/ScenarioKeys.h
  LibGame/ScenarioFile.h LibGame/ScenarioFile.cpp
  LibGame/VariableDatabase.h LibGame/VariableDatabase.cpp
  LibCompile/DtfaFormat.h
  LibCompile/DefFileFormA.h LibCompile/DefFileFormA.cpp
  LibCompile/DefFileCompiler.h LibCompile/DefFileCompiler.cpp
  LibCompile/LabelDatabaseCodec.h LibCompile/LabelDatabaseCodec.cpp
  LibCompile/LabelDatabase.h LibCompile/LabelDatabase.cpp
  LibCompile/FormatContext.h LibCompile/FormatContext.cpp
  LibCompile/ScenarioDataWriter.h LibCompile/ScenarioDataWriter.cpp
  LibCompile/ScenarioAssembler.h LibCompile/ScenarioAssembler.cpp
)
