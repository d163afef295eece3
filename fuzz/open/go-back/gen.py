# SPDX-License-Identifier: MIT
import random, sys, os
R = random.Random(int(sys.argv[1]))
charsets = ['utf-8','windows-1252','koi8-r','shift_jis','euc-jp','iso-2022-jp','gb18030','gbk','big5','euc-kr','iso-8859-2','windows-1251','utf-16le', None]
words = ['abc','Zürich','日本語','中文','한국어','Привет','café','x'*50,'&eacute;','&lambda;','&amp;','&notin;','&NotEqualTilde;','&#x1F600;','&#128;','&nbsp;','\n','  ','日本\n語','ｶﾀｶﾅ','&acE;']
tags = ['p','br','div','b','i','span','a href="x&eacute;y"','img alt="CAF&Eacute;&nbsp;&lambda;"','h1','li','ul','ol','pre','center','font color=red','hr','input value="v&lambda;&eacute;"','sup','tt']
def text():
    return ''.join(R.choice(words) for _ in range(R.randint(0,6)))
def block(d=0):
    out=[]
    for _ in range(R.randint(1,8)):
        r=R.random()
        if r<0.3: out.append(text())
        elif r<0.55:
            t=R.choice(tags); out.append('<%s>%s</%s>'%(t,text(),t.split()[0]))
        elif r<0.65 and d<3:
            rows=[]
            for _ in range(R.randint(1,4)):
                cells=''.join('<td%s>%s</td>%s'%(R.choice(['',' colspan=3',' rowspan=2',' width=30%']),block(d+1),R.choice(['','stray ',' '])) for _ in range(R.randint(1,5)))
                rows.append('<tr>%s</tr>%s'%(cells,R.choice(['','between','&eacute;'])))
            cap = '<caption>%s</caption>'%text() if R.random()<0.3 else ''
            out.append('<table border=1>%s%s%s</table>'%(cap,R.choice(['','lead ','<col width=20>']),''.join(rows)))
        elif r<0.7: out.append('<!--%s-->'%text())
        elif r<0.74: out.append('<textarea>%s</textarea>'%(text()+'<b>x</b>'))
        elif r<0.78: out.append('<svg><title>t</title><![CDATA[%s]]></svg>'%text())
        elif r<0.81: out.append('<xmp>%s<i></xmp>'%text())
        elif r<0.84: out.append('<script>var a="</scr"+"ipt>"; <!-- <script> x </script> --></script>')
        elif r<0.87: out.append('<noframes>%s</noframes>'%text())
        elif r<0.9: out.append('<title>%s</title>'%text())
        else: out.append('<p title="%s">%s'%(text().replace('"',''),text()))
    return ''.join(out)
cs = R.choice(charsets)
head = '<meta charset="%s">'%cs if cs else ''
if R.random()<0.3 and cs: head = '<script>/*<meta charset="%s">*/</script>'%cs
doc = '<html><head>%s<title>%s</title></head><body>%s</body></html>'%(head, text(), ''.join(block() for _ in range(R.randint(1,30))))
enc = cs or 'utf-8'
pyenc = {'windows-1252':'cp1252','gbk':'gbk','iso-2022-jp':'iso2022_jp','utf-16le':'utf-16-le'}.get(enc,enc)
data = doc.encode(pyenc, errors='xmlcharrefreplace')
if enc=='utf-16le': data=b'\xff\xfe'+data
open(sys.argv[2],'wb').write(data)
