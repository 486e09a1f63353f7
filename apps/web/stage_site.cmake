# Copies the page into the site folder and writes the service worker with a cache name taken from the
# contents of everything it caches: any new build gets a new cache, and the old one is dropped.
set(shell index.html style.css shell.js pwa.js manifest.webmanifest icons/icon.svg icons/icon-192.png icons/icon-512.png)
foreach(f IN LISTS shell)
  get_filename_component(dir ${SITE}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SRC}/${f} ${SITE}/${f} ONLY_IF_DIFFERENT)
endforeach()
# The avatars, under the resource names the game gives them.
file(GLOB pictures ${PICTURES}/*.png)
foreach(pic IN LISTS pictures)
  get_filename_component(name ${pic} NAME)
  file(MAKE_DIRECTORY ${SITE}/ProfilePictures)
  file(COPY_FILE ${pic} ${SITE}/ProfilePictures/${name} ONLY_IF_DIFFERENT)
  list(APPEND shell ProfilePictures/${name})
endforeach()
list(APPEND shell velquor.js velquor.wasm)
set(all "")
foreach(f IN LISTS shell)
  file(SHA256 ${SITE}/${f} h)
  string(APPEND all "${h}")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 12 VELQUOR_VERSION)
set(VELQUOR_SHELL_FILES "")
foreach(f IN LISTS shell)
  if(NOT f STREQUAL "index.html")
    string(APPEND VELQUOR_SHELL_FILES "  './${f}',\n")
  endif()
endforeach()
configure_file(${SRC}/sw.js.in ${SITE}/sw.js @ONLY)

# Brotli copies of the files a first visit waits for, at the strongest level (a second or so for the
# wasm: too slow for the server to make when it starts). velquor-cloud serves name.br to browsers that
# take br, after checking that it decodes to the file. Remade only when their file is newer.
if(NODE)
  set(compress "const z=require('zlib'),fs=require('fs'),f=process.argv[1],b=fs.readFileSync(f);\
fs.writeFileSync(f+'.br.tmp',z.brotliCompressSync(b,{params:{[z.constants.BROTLI_PARAM_QUALITY]:11,[z.constants.BROTLI_PARAM_SIZE_HINT]:b.length}}));\
fs.renameSync(f+'.br.tmp',f+'.br')")
  foreach(f velquor.wasm velquor.js style.css shell.js pwa.js index.html sw.js)
    if(NOT EXISTS ${SITE}/${f}.br OR ${SITE}/${f} IS_NEWER_THAN ${SITE}/${f}.br)
      execute_process(COMMAND ${NODE} -e "${compress}" ${SITE}/${f} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(WARNING "no brotli copy of ${f}: gzip only")
        file(REMOVE ${SITE}/${f}.br)
      endif()
    endif()
  endforeach()
endif()
